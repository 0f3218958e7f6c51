/*
 * Finds the files and databases to be converted and records each as an entry with its names, its
 * size and whether a new version already exists. BuildFileList fills the list through ListBuilder
 * from the folders that FromConfig takes out of the path table; the printouts and the questions
 * about free space and existing new files then work from that list. The entries are a snapshot, so
 * each run needs a fresh list. OldFilesOf and NewFilesOf turn an entry back into full file names.
 */
#include "euroconv/filelist.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "euroconv/convutil.h"
#include "euroconv/printhooks.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "platform/io/paths.h"

namespace euroconv {

namespace {

bool Exists(const std::string& path) {
  return plat::FileExists(plat::ResolvePath(path));
}

std::string Lower(const std::string& s) {
  return foundation::LowerStr(s);
}

// Cuts at the last dot, and ext brings its own: "a.b.da" with ".eix" gives "a.b.eix". A name
// without a dot gets ext appended.
std::string ChangeExtension(const std::string& name, const std::string& ext) {
  const auto dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ext;
}

// Appends to the caller's list, held by reference, so that list must outlive the builder. A name
// that is not on disk adds nothing, which lets BuildFileList name known files without testing for
// them.
class ListBuilder {
 public:
  explicit ListBuilder(ConversionFileList& list) : list_(list) {}

  void File(bool converted, const std::string& dir, const std::string& oldName, const std::string& newName) {
    if (!Exists(dir + oldName)) return;
    list_.push_back({.database = false,
                     .converted = converted,
                     .directory = dir,
                     .oldName = Lower(oldName),
                     .newName = Lower(newName),
                     .newExists = Exists(dir + newName),
                     .oldSize = SizeOfFile(dir + oldName)});
    Count();
  }
  // base is a name without extension. newName stays empty, since NewFilesOf derives the pair .eat
  // and .eix from oldName; newExists looks at the .eat file alone.
  void Database(bool converted, const std::string& dir, const std::string& base) {
    // A set whose data file an interrupted reorganisation left only in its
    // backup is restored before the conversion, never passed over.
    const bool data = Exists(dir + base + ".dat");
    if (!data && !Exists(dir + base + ".sav")) return;
    list_.push_back(
        {.database = true,
         .converted = converted,
         .directory = dir,
         .oldName = Lower(base),
         .newExists = Exists(dir + base + ".eat"),
         .oldSize = SizeOfFile(dir + base + (data ? ".dat" : ".sav")) + SizeOfFile(dir + base + ".ix")});
    Count();
  }
  void Databases(bool converted, const std::string& dir, std::initializer_list<const char*> bases) {
    for (const char* base : bases) Database(converted, dir, base);
  }
  // Each file of a search, as a file with its mapped new name.
  void EachFile(const std::string& dir, const std::string& pattern) {
    for (const auto& name : FindFiles(dir, pattern)) File(true, dir, name, NewFileName(name));
  }
  void EachDatabase(bool converted, const std::string& dir, const std::string& pattern) {
    // The pattern finds one file of a set, and the set is entered by its base name: hvbuch1.dat
    // gives hvbuch1. A match on *.ix with neither .dat nor .sav beside it is dropped by Database.
    for (const auto& name : FindFiles(dir, pattern)) Database(converted, dir, FileBaseName(name));
  }

 private:
  void Count() { ShowProgressLine(foundation::IntToShortStr(static_cast<long long>(list_.size()))); }
  ConversionFileList& list_;
};

// How the free-space question names a file system: the drive letter of the
// system path as konf.dat writes it, when the directory lies on the system
// path's file system, else the file system's mount point.
std::string DriveName(const std::string& directory, dev_t device) {
  const auto& cfg = foundation::config();
  // The letter is the first byte of konf.dat if the second is a colon, so a start of "c:" gives
  // "C". A directory on another device goes on to the mount point below.
  const plat::WholeFile konf = plat::ReadWholeFile(cfg.configDirectory + "konf.dat", 1 << 16);
  struct stat system {};
  if (konf.ok() && konf.bytes.size() >= 2 && konf.bytes[1] == ':' &&
      ::stat(plat::ResolvePath(cfg.pathTable[foundation::kSystemDirectory]).c_str(), &system) == 0 &&
      system.st_dev == device)
    return std::string(1, foundation::UpperChar(static_cast<char>(konf.bytes[0])));
  std::string mount = plat::ResolvePath(directory);
  while (mount.size() > 1 && mount.back() == '/') mount.pop_back();
  // Climbs while the parent lies on the same device. With a file system mounted at /mnt/data,
  // /mnt/data/x goes up to /mnt/data and stops there, as /mnt is on another device. The root is
  // its own parent, and the last test ends the loop there.
  for (;;) {
    const auto slash = mount.rfind('/');
    if (slash == std::string::npos) break;
    const std::string parent = slash == 0 ? "/" : mount.substr(0, slash);
    struct stat st {};
    if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device || parent == mount) break;
    mount = parent;
  }
  return mount.empty() ? "/" : mount;
}

}  // namespace

ConversionPaths ConversionPaths::FromConfig() {
  // The slots go into the fields by position, so their order must match the struct.
  // UnreachableFolder tests the same seven slots; a slot added here belongs there too. The
  // trailing slash lets file names be appended directly.
  const auto& t = foundation::config().pathTable;
  auto dir = [](const std::string& p) { return plat::WithTrailingSlash(p); };
  return {dir(t[0]), dir(t[1]), dir(t[2]), dir(t[3]), dir(t[8]), dir(t[10]), dir(t[11])};
}

std::string UnreachableFolder() {
  const auto& table = foundation::config().pathTable;
  for (int slot : {0, 1, 2, 3, 8, 10, 11}) {
    const std::string& dir = table[static_cast<std::size_t>(slot)];
    // A slot left empty is not tested; the folder is returned as the configuration writes it, for
    // the message.
    if (!dir.empty() && !plat::DirectoryExists(plat::ResolvePath(dir))) return dir;
  }
  return {};
}

// The order of the calls is the order of the printed list. Entries marked false are listed as
// well, because they too get new files, named by NewFilesOf like the rest.
ConversionFileList BuildFileList(const ConversionPaths& p) {
  ConversionFileList list;
  ListBuilder b(list);
  WindowOpen("Liste der Dateien erstellen ...");
  b.File(true, p.client, "rabuch.dat", "rabuch.eat");
  b.File(true, p.client, "rabuch.zus", "rabuch.eus");
  b.EachFile(p.system, "*.svs");
  b.Database(true, p.quote, "projinfo");
  b.Database(false, p.address, "adress1");
  b.Database(true, p.address, "vos");
  b.Database(false, p.address, "vos2");
  b.Databases(true, p.address, {"wartung", "wartung1"});
  b.Database(true, p.Sub("serien"), "serien");
  b.Database(false, p.Sub("serien"), "sernum");
  b.Databases(true, p.master, {"leistung", "leistneu", "material", "materneu"});
  for (const char* name : {"lohn.dat", "gemein.dat", "edel.dat", "prot.dat", "rohpreis.dat"})
    b.File(true, p.master, name, NewFileName(name));
  b.Database(true, p.master, "bestell");
  b.Databases(false, p.master,
              {"inhalt", "langtext", "rabatt", "rabatt_e", "stueck", "teile", "teilel", "teilea", "waren4",
               "zveh_c", "eantab"});
  b.Database(true, p.Sub("einaus"), "einausbu");
  b.Database(false, p.Sub("einaus"), "einausko");
  b.Databases(true, p.site, {"projekte", "buch"});
  for (const char* name : {"personal.dat", "lohnfak.dat", "ecklohn.dat"})
    b.File(true, p.site, name, NewFileName(name));
  b.File(true, p.Sub("rizezoz"), "sicher.txt", "sicher.ext");
  b.Databases(true, p.Sub("rizezoz"), {"oplist", "buchung"});
  b.Databases(true, p.Sub("wenkrot"), {"reparatu", "repart"});
  // The Angebotsspiegel files: each base.da with its index, base.i or else
  // base.di, which becomes base.eix.
  const std::string torvelin = p.Sub("torvelin");
  for (const auto& name : FindFiles(torvelin, "*.da")) {
    b.File(true, torvelin, name, NewFileName(name));
    // An existing base.i wins over base.di. For x.da with x.di alone, the entries are x.da and
    // x.di, the latter becoming x.eix; with neither index, File adds nothing for it.
    const std::string index = Exists(torvelin + ChangeExtension(name, ".i")) ? ".i" : ".di";
    b.File(false, torvelin, ChangeExtension(name, index), ChangeExtension(name, ".eix"));
  }
  b.Databases(true, p.Sub("geraet"), {"geraet", "kosten"});
  b.Database(false, p.Sub("geraet"), "zeiten");
  for (const char* pattern : {"*.bau", "*.kae", "*.han"}) b.EachFile(p.Sub("bauten"), pattern);
  b.Databases(true, p.Sub("hv"), {"hvobjekt", "hv_einh", "hvmieter"});
  b.Database(false, p.Sub("hv"), "hv_ka");
  b.EachDatabase(true, p.Sub("hv"), "hvbuch*.dat");
  b.Databases(true, p.Sub("erech"), {"erech", "fortrech"});
  b.Database(false, p.Sub("erech"), "liefer");
  b.EachDatabase(false, p.Sub("holzlist"), "*.ix");
  b.EachDatabase(false, p.Sub("tabauf"), "*.ix");
  b.Databases(false, p.Sub("neben"), {"neben", "nebenmat"});
  b.Databases(false, p.Sub("projekt"), {"projekt", "ressour", "sets"});
  b.File(true, p.networkUsers, "stunden2.dat", "stunden2.eat");
  b.Database(false, p.networkUsers, "vostmark");
  WindowClose();
  return list;
}

std::vector<std::string> ConversionDirectories(const ConversionPaths& p) {
  // Has to name each folder that BuildFileList searches, since the start-up looks for staging
  // files of a broken run in these.
  std::vector<std::string> dirs = {p.system, p.master, p.address, p.quote, p.networkUsers, p.site, p.client};
  for (const char* sub : {"serien", "einaus", "rizezoz", "wenkrot", "torvelin", "geraet", "bauten", "hv",
                          "erech", "holzlist", "tabauf", "neben", "projekt"})
    dirs.push_back(p.Sub(sub));
  // unique drops equal neighbours, hence the sort first. Path slots may point to the same folder,
  // which then appears once.
  std::sort(dirs.begin(), dirs.end());
  dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
  return dirs;
}

std::vector<std::string> OldFilesOf(const ConversionEntry& e) {
  if (e.database) return {e.directory + e.oldName + ".dat", e.directory + e.oldName + ".ix"};
  return {e.directory + e.oldName};
}

std::vector<std::string> NewFilesOf(const ConversionEntry& e) {
  if (e.database) return {e.directory + e.oldName + ".eat", e.directory + e.oldName + ".eix"};
  return {e.directory + e.newName};
}

namespace {

// The columns are 7 + 40 + 20 + 20 = 87 wide, the rule length of the list without the "Neu"
// column. For a database the new name is blank. Without a print job the function just returns, and
// its callers go on.
void PrintEntries(const ConversionFileList& list, bool onlyExisting, const ShortStr& header, int rule) {
  if (!BeginListPrint()) return;
  PrintCondensed(true);
  PrintLine(header);
  PrintLine(ShortStr(rule, '='));
  for (const auto& e : list) {
    if (onlyExisting && !e.newExists) continue;
    PrintText(e.database ? "DB     " : "Datei  ");
    PrintText(foundation::PadRightBlanks(e.directory, 40));
    PrintText(foundation::PadRightBlanks(e.oldName, 20));
    PrintText(foundation::PadRightBlanks(e.newName, 20));
    if (!onlyExisting && e.newExists) PrintText("Ja");
    PrintLine("");
  }
  PrintCondensed(false);
  EndPrintJob();
}

constexpr char kListHeader[] =
    "Art    Pfad                                    Name Alt            Name Neu            ";

}  // namespace

void PrintFileList(const ConversionFileList& list) {
  PrintEntries(list, false, ShortStr(kListHeader) + "Neu", 91);
}

bool CheckFreeSpace(const ConversionFileList& list) {
  // Needed and free space per file system: the new files lie beside the old.
  struct Need {
    std::string directory;
    // Starts at a reserve of 1000000 bytes, to which the old sizes are added as the measure for
    // the new files. A single entry of 2048000 bytes gives 3048000, shown as 2976 Kb.
    uint64_t bytes = 1000000;
  };
  std::map<dev_t, Need> needs;
  for (const auto& e : list) {
    struct stat st {};
    if (::stat(plat::ResolvePath(e.directory).c_str(), &st) != 0) continue;
    Need& n = needs.try_emplace(st.st_dev, Need{e.directory}).first->second;
    n.bytes += static_cast<uint64_t>(e.oldSize);
  }
  for (const auto& [device, need] : needs) {
    const auto& query = conversionState().hooks.freeBytes;
    const std::optional<uint64_t> free = query ? query(need.directory) : std::nullopt;
    // Free space must exceed the need; an equal amount still asks. No hook or no answer counts as
    // 0 bytes free, so the user decides. A Yes goes on to the next file system, a No ends the run.
    if (free && *free > need.bytes) continue;
    const uint64_t freeBytes = free.value_or(0);
    const ShortStr text = "Es ist nicht ausreichend Platz auf Laufwerk \"" +
                          DriveName(need.directory, device) + "\" vorhanden!\r" +
                          "Sie ben\x94tigen mindestens " + std::to_string(need.bytes / 1024) + " Kb!\r" +
                          "Freier Platz jetzt " + std::to_string((freeBytes + 512) / 1024) + " Kb.\r\r" +
                          "Umstellung trotzdem durchf\x81hren?";
    if (!AskYesNo(text)) return false;
  }
  return true;
}

bool CheckExistingNewFiles(const ConversionFileList& list) {
  // No question is asked when nothing new exists. Otherwise printing the list is optional and the
  // second answer alone decides; no data file is touched here.
  if (std::none_of(list.begin(), list.end(), [](const ConversionEntry& e) { return e.newExists; }))
    return true;
  if (AskYesNo("Es gibt Daten, die sowohl im \"alten\" als auch im \"neuen/umgestellten\" Format vorhanden "
               "sind!\r\r"
               "Wollen Sie sich eine Liste dieser Dateien ausgeben lassen?"))
    PrintEntries(list, true, kListHeader, 87);
  return AskYesNo(
      "Eine Umstellung der \"alten\" Daten ist nur m\x94glich, wenn die bestehenden \"neuen\" Daten bei der "
      "Umstellung \x81"
      "berschrieben werden!\r\rWollen Sie wirklich Umstellen?");
}

}  // namespace euroconv
