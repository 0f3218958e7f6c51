/*
 * Records a document in the user's XBEL list of recently used files, which other programs write
 * too. AddToRecentDocuments holds a lock file while it reads the list into a tree of XmlNode,
 * finds or adds the bookmark of the document, stamps it, trims the oldest bookmarks and replaces
 * the file. Elements, attributes and comments inside the root that this code does not know travel
 * through the tree and are written back. Failures end in a false return, exceptions included, so a
 * caller can carry on without the list.
 */
#include "platform/recentdocuments.h"

#include <pwd.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>

#include "platform/io/paths.h"
#include "platform/io/system.h"

namespace plat {
namespace {

constexpr char kBookmarkNamespace[] = "http://www.freedesktop.org/standards/desktop-bookmarks";
constexpr char kMimeNamespace[] = "http://www.freedesktop.org/standards/shared-mime-info";
constexpr char kMetadataOwner[] = "http://freedesktop.org";
// A list larger than this is not ours to rewrite.
constexpr qint64 kLargestList = 64 << 20;
// How long a save waits for another program that is writing the list.
constexpr int kLockWaitMs = 2000;

QString FromView(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// ---- the document as a tree that keeps what others wrote ---------------------

struct XmlNode {
  enum class Kind { Element, Text, CData, Comment };
  Kind kind = Kind::Element;
  QString namespaceUri, name;  // elements
  // The declarations made on this very element; writing them again keeps the prefixes the list
  // came with.
  QXmlStreamNamespaceDeclarations namespaces;
  QXmlStreamAttributes attributes;
  QString text;  // text, CDATA and comments
  std::vector<XmlNode> children;

  bool is(const char* ns, const char* localName) const {
    return kind == Kind::Element && namespaceUri == QLatin1String(ns) && name == QLatin1String(localName);
  }
  QString attribute(const char* attributeName) const {
    return attributes.value(QLatin1String(attributeName)).toString();
  }
  void setAttribute(const char* attributeName, const QString& value) {
    // An existing attribute is replaced in place, which keeps the order of the others. One of the
    // same name inside a namespace does not match and is left alone.
    for (auto& a : attributes) {
      if (a.namespaceUri().isEmpty() && a.name() == QLatin1String(attributeName)) {
        a = QXmlStreamAttribute(QLatin1String(attributeName), value);
        return;
      }
    }
    attributes.append(QLatin1String(attributeName), value);
  }
  XmlNode* child(const char* ns, const char* localName) {
    for (auto& c : children)
      if (c.is(ns, localName)) return &c;
    return nullptr;
  }
  // The reference points into the children vector, so it holds only until another child is added
  // to or removed from this node.
  XmlNode& childOrNew(const char* ns, const char* localName) {
    if (XmlNode* c = child(ns, localName)) return *c;
    return children.emplace_back(Element(ns, localName));
  }
  static XmlNode Leaf(Kind kind, QString text) {
    XmlNode node;
    node.kind = kind;
    node.text = std::move(text);
    return node;
  }
  static XmlNode Element(const char* ns, const char* localName) {
    XmlNode node;
    node.namespaceUri = QLatin1String(ns);
    node.name = QLatin1String(localName);
    return node;
  }
};

// The children of the element the reader has just entered, up to its end.
bool ReadChildren(QXmlStreamReader& reader, XmlNode& parent) {
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement: {
        // The reference survives the recursion because the nested call adds children to this node,
        // not to its parent.
        XmlNode& node = parent.children.emplace_back();
        node.namespaceUri = reader.namespaceUri().toString();
        node.name = reader.name().toString();
        node.namespaces = reader.namespaceDeclarations();
        node.attributes = reader.attributes();
        if (!ReadChildren(reader, node)) return false;
        break;
      }
      case QXmlStreamReader::EndElement:
        return true;
      case QXmlStreamReader::Characters:
        if (reader.isWhitespace()) break;  // the writer indents anew
        parent.children.push_back(XmlNode::Leaf(reader.isCDATA() ? XmlNode::Kind::CData : XmlNode::Kind::Text,
                                                reader.text().toString()));
        break;
      case QXmlStreamReader::Comment:
        parent.children.push_back(XmlNode::Leaf(XmlNode::Kind::Comment, reader.text().toString()));
        break;
      default:
        break;
    }
  }
  return false;
}

// The list's root element; nothing when the text is no XBEL document.
std::optional<XmlNode> ParseXbel(const QByteArray& bytes) {
  QXmlStreamReader reader(bytes);
  // Skips what comes before the root, such as the XML declaration; it does not become part of the
  // tree.
  while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement) {
  }
  if (reader.tokenType() != QXmlStreamReader::StartElement || !reader.namespaceUri().isEmpty() ||
      reader.name() != QLatin1String("xbel"))
    return std::nullopt;
  XmlNode root = XmlNode::Element("", "xbel");
  root.namespaces = reader.namespaceDeclarations();
  root.attributes = reader.attributes();
  if (!ReadChildren(reader, root)) return std::nullopt;
  while (!reader.atEnd()) reader.readNext();
  // The rest was read so that malformed text after the root shows up as an error too and the
  // document is refused whole.
  if (reader.hasError()) return std::nullopt;
  return root;
}

void WriteNode(QXmlStreamWriter& writer, const XmlNode& node) {
  switch (node.kind) {
    case XmlNode::Kind::Text:
      writer.writeCharacters(node.text);
      return;
    case XmlNode::Kind::CData:
      writer.writeCDATA(node.text);
      return;
    case XmlNode::Kind::Comment:
      writer.writeComment(node.text);
      return;
    case XmlNode::Kind::Element:
      break;
  }
  // Declarations written before the start tag belong to it.
  for (const auto& declaration : node.namespaces) {
    if (declaration.prefix().isEmpty())
      writer.writeDefaultNamespace(declaration.namespaceUri().toString());
    else
      writer.writeNamespace(declaration.namespaceUri().toString(), declaration.prefix().toString());
  }
  // The writer looks up the prefix by namespace URI, for the element and its attributes alike, so
  // the declarations have to be written before this.
  writer.writeStartElement(node.namespaceUri, node.name);
  writer.writeAttributes(node.attributes);
  for (const auto& child : node.children) WriteNode(writer, child);
  writer.writeEndElement();
}

// Takes the tree by value because missing declarations are added to its root; the caller moves its
// own in.
QByteArray SerializeXbel(XmlNode root) {
  // The desktops look for these prefixes; a list that lacks them gets them.
  const auto declare = [&](const char* ns, const char* prefix) {
    // Compared by URI, not by prefix: a list that binds the namespace to another prefix keeps that
    // one.
    for (const auto& d : root.namespaces)
      if (d.namespaceUri() == QLatin1String(ns)) return;
    root.namespaces.append(QXmlStreamNamespaceDeclaration(QLatin1String(prefix), QLatin1String(ns)));
  };
  declare(kBookmarkNamespace, "bookmark");
  declare(kMimeNamespace, "mime");
  QByteArray bytes;
  QXmlStreamWriter writer(&bytes);
  writer.setAutoFormatting(true);
  writer.setAutoFormattingIndent(2);
  writer.writeStartDocument(QStringLiteral("1.0"));
  WriteNode(writer, root);
  writer.writeEndDocument();
  return bytes;
}

// ---- entries --------------------------------------------------------------------

// Milliseconds since the epoch of an XBEL time ("2024-05-01T09:30:00Z",
// with or without fractions of a second); the earliest time when unreadable.
qint64 XbelTime(const QString& text) {
  QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!t.isValid()) {
    // The first 19 characters are the date and time down to the seconds. What follows, a fraction
    // or a zone, is cut off and the time is taken as UTC.
    t = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    t.setTimeSpec(Qt::UTC);
  }
  return t.isValid() ? t.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// The latest of the three times. A missing or unreadable one counts as the earliest possible and
// loses to any readable one; a bookmark with none is therefore among the first to be dropped.
qint64 LastUse(const XmlNode& bookmark) {
  return std::max({XbelTime(bookmark.attribute("added")), XbelTime(bookmark.attribute("modified")),
                   XbelTime(bookmark.attribute("visited"))});
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The local path a file URI names (bytes as on disk); nothing for other URIs.
std::optional<std::string> PathOfUri(const QString& uri) {
  constexpr std::string_view kScheme = "file://";
  if (!uri.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) return std::nullopt;
  const std::string text = uri.toStdString();
  const std::size_t pathStart = text.find('/', kScheme.size());
  const std::string host = text.substr(kScheme.size(), pathStart - kScheme.size());
  if (pathStart == std::string::npos || !(host.empty() || host == "localhost")) return std::nullopt;
  std::string path;
  for (std::size_t i = pathStart; i < text.size(); ++i) {
    // Decodes byte by byte: "%C3%A9" becomes the two bytes C3 and A9. A "%" without two hex digits
    // after it is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      path += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      path += text[i];
    }
  }
  return path;
}

XmlNode NewBookmark(const QString& uri, const QString& now) {
  XmlNode bookmark = XmlNode::Element("", "bookmark");
  bookmark.setAttribute("href", uri);
  bookmark.setAttribute("added", now);
  return bookmark;
}

// Marks the entry used by us now: its times, the document type when it has
// none, and our application with its use count.
void MarkUsed(XmlNode& bookmark, const QString& now) {
  bookmark.setAttribute("modified", now);
  bookmark.setAttribute("visited", now);
  XmlNode& info = bookmark.childOrNew("", "info");
  XmlNode* metadata = nullptr;
  // There may be metadata of other owners beside ours; of several with this owner the last is
  // taken.
  for (auto& c : info.children)
    if (c.is("", "metadata") && c.attribute("owner") == QLatin1String(kMetadataOwner)) metadata = &c;
  if (!metadata) {
    metadata = &info.children.emplace_back(XmlNode::Element("", "metadata"));
    metadata->setAttribute("owner", QLatin1String(kMetadataOwner));
  }
  if (!metadata->child(kMimeNamespace, "mime-type")) {
    XmlNode mime = XmlNode::Element(kMimeNamespace, "mime-type");
    mime.setAttribute("type", FromView(kRecentDocumentsMimeType));
    // Has to happen before the reference to the applications is taken below: inserting at the
    // front moves the other children of the metadata.
    metadata->children.insert(metadata->children.begin(), std::move(mime));
  }
  XmlNode& applications = metadata->childOrNew(kBookmarkNamespace, "applications");
  XmlNode* application = nullptr;
  for (auto& c : applications.children)
    if (c.is(kBookmarkNamespace, "application") &&
        c.attribute("name") == FromView(kRecentDocumentsApplication))
      application = &c;
  if (!application) {
    application = &applications.children.emplace_back(XmlNode::Element(kBookmarkNamespace, "application"));
    application->setAttribute("name", FromView(kRecentDocumentsApplication));
  }
  application->setAttribute("exec", FromView(kRecentDocumentsExec));
  application->setAttribute("modified", now);
  // A missing, unreadable or negative count is taken as 0 and becomes 1; a count of 7 becomes 8.
  application->setAttribute("count",
                            QString::number(std::max(0, application->attribute("count").toInt()) + 1));
}

// Drops the least recently used entries beyond the limit; `keep` stays.
void DropOldest(XmlNode& root, const XmlNode* keep) {
  std::vector<std::pair<qint64, std::size_t>> bookmarks;  // last use, child index
  for (std::size_t k = 0; k < root.children.size(); ++k)
    if (root.children[k].is("", "bookmark") && &root.children[k] != keep)
      bookmarks.emplace_back(LastUse(root.children[k]), k);
  const std::size_t room = kRecentDocumentsLimit - 1;  // `keep` takes one place
  if (bookmarks.size() <= room) return;
  const auto excess = static_cast<std::ptrdiff_t>(bookmarks.size() - room);
  // Brings the oldest `excess` entries to the front without sorting the rest. With a limit of 5
  // and 7 bookmarks besides `keep`, room is 4 and excess 3, so the first three are dropped. Equal
  // times go by position, the earlier child first.
  std::nth_element(bookmarks.begin(), bookmarks.begin() + excess - 1, bookmarks.end());
  std::vector<bool> dropped(root.children.size());
  for (auto it = bookmarks.begin(); it != bookmarks.begin() + excess; ++it) dropped[it->second] = true;
  std::vector<XmlNode> kept;
  kept.reserve(root.children.size());
  for (std::size_t k = 0; k < root.children.size(); ++k)
    if (!dropped[k]) kept.push_back(std::move(root.children[k]));
  root.children = std::move(kept);
}

// The absolute path of a document path given as for File::open.
std::string AbsolutePath(std::string_view path) {
  std::string resolved = ResolvePath(path);
  if (resolved.empty() || resolved.front() != '/')
    resolved = WithTrailingSlash(CurrentDirectory()) + resolved;
  // Normalizes the text alone: "/a/./b/../c" becomes "/a/c". The disk is not consulted, so a path
  // through a symbolic link stays as given and gets an entry of its own.
  return std::filesystem::path(resolved).lexically_normal().string();
}

// Empty when neither the environment nor the user database gives an absolute directory;
// AddToRecentDocuments then gives up.
std::string DataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return xdg;  // relative values are to be ignored
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    const passwd* user = getpwuid(getuid());
    home = user ? user->pw_dir : nullptr;
  }
  return home && home[0] == '/' ? std::string(home) + "/.local/share" : std::string();
}

// Missing allows a new list to be created, while Unreadable makes the caller leave the existing
// file untouched.
enum class ListRead { Read, Missing, Unreadable };

ListRead ReadList(const QString& fileName, QByteArray& bytes) {
  QFile file(fileName);
  if (!file.exists()) return ListRead::Missing;
  if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestList) return ListRead::Unreadable;
  bytes = file.readAll();
  // readAll returns what it got even after an error, so the error state decides whether the bytes
  // are the whole list.
  return file.error() == QFileDevice::NoError ? ListRead::Read : ListRead::Unreadable;
}

}  // namespace

std::string RecentDocumentsFile() {
  const std::string dataHome = DataHome();
  return dataHome.empty() ? std::string() : WithTrailingSlash(dataHome) + "recently-used.xbel";
}

std::string FileUri(std::string_view absolutePath) {
  // Letters, digits and the marks the desktops leave as they are.
  static constexpr std::string_view kPlain = "!$&'()*+,-./:=@_~";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : absolutePath) {
    const auto byte = static_cast<unsigned char>(c);
    const bool alnum =
        (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
    if (alnum || kPlain.find(c) != std::string_view::npos) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 15];
    }
  }
  return uri;
}

bool AddToRecentDocuments(std::string_view path) {
  try {
    const std::string listPath = RecentDocumentsFile();
    if (listPath.empty() || path.empty()) return false;
    std::error_code ec;
    // The lock file lies in this directory, so it has to exist first. The error code is not looked
    // at: without the directory, taking the lock fails.
    std::filesystem::create_directories(std::filesystem::path(listPath).parent_path(), ec);
    const QString fileName = QString::fromStdString(listPath);
    // Held until the function returns, past the commit. Released between reading and writing, it
    // would let another holder's entry be overwritten by our older copy.
    QLockFile lock(fileName + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs)) return false;

    QByteArray bytes;
    const ListRead read = ReadList(fileName, bytes);
    if (read == ListRead::Unreadable) return false;
    std::optional<XmlNode> root;
    if (read == ListRead::Read) root = ParseXbel(bytes);
    // Reached without a root when there is no file yet or when its text does not parse as XBEL;
    // both start a new list.
    if (!root) {
      root = XmlNode::Element("", "xbel");
      root->setAttribute("version", QStringLiteral("1.0"));
    }

    const std::string document = AbsolutePath(path);
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    XmlNode* entry = nullptr;
    // Compares decoded paths rather than URIs, so an entry whose writer escaped other characters
    // still matches. A URI that names no local file never equals the document.
    for (auto& c : root->children)
      if (c.is("", "bookmark") && PathOfUri(c.attribute("href")) == document) entry = &c;
    if (!entry)
      entry = &root->children.emplace_back(NewBookmark(QString::fromStdString(FileUri(document)), now));
    MarkUsed(*entry, now);
    // Comes after MarkUsed, which needs the pointer that this call makes stale.
    DropOldest(*root, entry);

    // Writes to a temporary file that replaces the list on commit; if opening, writing or
    // committing fails, the old list remains.
    QSaveFile out(fileName);
    return out.open(QIODevice::WriteOnly) && out.write(SerializeXbel(std::move(*root))) >= 0 && out.commit();
  } catch (...) {
    // Out of memory on a huge list and the like: the save goes on without it.
    return false;
  }
}

}  // namespace plat
