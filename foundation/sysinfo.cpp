/*
 * Gathers facts about the installation into a list of text lines and prints them through hooks
 * that another part of the program installs. SystemInfoLines reads the configuration, network,
 * station and platform state afresh at each call, and BuildSystemInfoText passes its lines on one
 * by one. The hooks live in one shared table, which must be filled before printing; otherwise the
 * user only gets a notice.
 */
#include "foundation/sysinfo.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "foundation/daynumber.h"
#include "foundation/helpers.h"
#include "foundation/isam.h"
#include "foundation/network.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "foundation/stationslots.h"
#include "platform/io/file.h"
#include "platform/io/paths.h"
#include "platform/io/system.h"
#include "platform/io/windowservices.h"

namespace foundation {
namespace {

// Indexed by the same slot as cfg.pathTable, so the order of the two must agree. Equal padding
// keeps the paths in one column.
const char* const kSlotLabels[kThirteenthDirectory] = {
    "Kelvosystem : ", "Stammdaten  : ", "Adressen    : ", "Angebote    : ",
    "Aufmasse    : ", "Briefe      : ", "Temporaer   : ", "Overlay     : ",
    "Netzuser    : ", "Auslagern   : ", "Baustelle   : ", "Mandant     : "};

}  // namespace

// The table is created on the first call, so it can be filled at any time, static initialisation
// included.
ListPrintHooks& listPrint() {
  static ListPrintHooks hooks;
  return hooks;
}

ShortStr ProgramDateTimeText() {
  struct stat st {};
  // stat follows the /proc link to the program's own file, wherever it was started from.
  if (::stat("/proc/self/exe", &st) != 0 || st.st_mtime == 0) return "";
  std::tm t{};
  localtime_r(&st.st_mtime, &t);
  char text[80];
  // tm_mon counts from 0 and tm_year from 1900: 2 and 101 print as 03.2001.
  std::snprintf(text, sizeof text, "Programmdatum : %02d.%02d.%04d       Uhrzeit : %02d:%02d:%02d", t.tm_mday,
                t.tm_mon + 1, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

std::vector<InfoLine> SystemInfoLines() {
  const StartConfig& cfg = config();
  std::vector<InfoLine> lines;
  auto add = [&](const ShortStr& text) { lines.push_back({text, false}); };
  lines.push_back({"Trelmoskar", true});
  lines.push_back({"", true});
  lines.push_back({"Angebote und Rechnungen", true});
  add("");
  add("Systemkonfiguration:");
  add(ShortStr(20, '='));
  const ShortStr programDir = plat::ProgramDirectory();
  if (!plat::FileExists("konf.dat")) {
    add("KONF.DAT gelesen im Aufrufpfad: " + programDir);
    add("");
  }
  for (int slot = 0; slot < kThirteenthDirectory; ++slot) add(kSlotLabels[slot] + cfg.pathTable[slot]);
  add("");
  add("Aufrufpfad  : " + programDir);
  add("aktuelles");
  add("Verzeichnis : " + ShortStr(plat::CurrentDirectory()));
  add("");
  add(ProgramDateTimeText());
  add("");
  add(cfg.options.directPrintMode ? "DOS-Druck ist aktiv" : "Windowsdruck ist aktiv");
  add("");
  const int type = networkState().networkType;
  add("Netzwerktyp : " + std::to_string(type));
  add("");
  // Wrapping the label in ShortStr makes + join texts; two plain character pointers cannot be
  // added.
  add(ShortStr("Netzwerktreiber: ") + (type == 2   ? "Netware"
                                       : type == 3 ? "MS-Net kompatibel"
                                                   : "nicht vorhanden"));
  add("");
  add("Task-Nummer: " + std::to_string(stationState().ownStation) + "/" +
      std::to_string(isamSettings().stationCount));
  add("");
  add(cfg.options.extendedDatabase ? "Datenbankformat : Erweitert" : "Datenbankformat : Standard");
  add("");
  add("KELVO-Version: 2001 / 32-Bit ");
  add("Standard-Version");
  add("monolithisch");
  add("");
  const plat::OsVersion os = plat::GetOsVersion();
  add("Windows-Version: " + std::to_string(os.major) + "." + std::to_string(os.minor));
  add("");
  if (os.ntPlatform) {
    add("Windows-NT-Info: " + std::to_string(os.build));
    add("");
  }
  if (cfg.options.ntCacheLocking) add("NT Cache/Locking aktiviert");
  add("Zuza212v");
  add("");
  // The page is kept in the OEM code page, where \x84 is the a-umlaut; the names below are
  // therefore converted from ANSI.
  add(cfg.options.euroMode ? ShortStr("Trelmoskar-Basisw\x84hrung = EURO")
                           : "Trelmoskar-Basisw\x84hrung = " + TrimBlanks(cfg.currency.current3));
  add("");
  add("");
  add("Computername : " + ConvertAnsiToOem(plat::ComputerName()));
  add("Anwendername : " + ConvertAnsiToOem(plat::UserName()));
  if (const ShortStr client = TrimBlanks(plat::ClientName()); !client.empty())
    add("Clientname   : " + ConvertAnsiToOem(client));
  add("");
  add("Tagesdatum   : " + ShortStr(TodayAsText("dd.mm.yyyy")));
  return lines;
}

void AddInfoToSystemMenu(plat::PopupMenu& systemMenu) {
  const auto& add = plat::windowServices().addMenuItem;
  if (!add) return;  // no window system, no menu
  add(systemMenu, "-", kSystemMenuSeparator);
  add(systemMenu, "&Info", kInfoCommand);
}

void BuildSystemInfoText() {
  const ListPrintHooks& print = listPrint();
  // widePrint may be missing, and the page then prints without switching; the other three hooks
  // are required.
  if (!print.beginListPrint || !print.printLine || !print.endPrintJob) {
    ShowNotice("Diese Funktion ist noch nicht eingebaut.");
    return;
  }
  if (!print.beginListPrint()) return;
  bool wide = false;
  for (const InfoLine& line : SystemInfoLines()) {
    // Switches only when the width changes: on before the first title line, off before the first
    // normal one.
    if (line.wide != wide && print.widePrint) print.widePrint(line.wide);
    wide = line.wide;
    print.printLine(line.text);
  }
  // Keeps wide print from outlasting the page if its last line is wide.
  if (wide && print.widePrint) print.widePrint(false);
  print.endPrintJob();
}

}  // namespace foundation
