/*
 * Moves text and private-format bytes to and from the desktop clipboard through Qt, or keeps them
 * in a process-wide memory store while that is switched on. Reads and writes look at the memory
 * flag first and go one way or the other. Setting replaces the whole content, while adding keeps
 * what is there. Format numbers come from the shared name list in either mode and turn into MIME
 * types only on the way to Qt.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <map>
#include <vector>

#include "platform/qtbridge.h"

namespace plat {
namespace {

struct ClipboardState {
  std::vector<std::string> formats;  // format n is formats[n - kFirstFormat]
  bool memory = false;
  std::optional<std::string> text;
  std::map<uint32_t, Clipboard::Bytes> data;
};

// Private formats are numbered like the window system's registered ones.
constexpr uint32_t kFirstFormat = 0xC000;

ClipboardState& State() {
  static ClipboardState state;
  return state;
}

QString MimeOf(uint32_t format) {
  // The name goes into the type, not the number: numbers follow the order of registration and can
  // differ between processes, while names can match.
  return QStringLiteral("application/x-trelmoskar-") + QString::fromStdString(Clipboard::formatName(format));
}

QClipboard* System() {
  return qGuiApp ? QGuiApplication::clipboard() : nullptr;
}

// The clipboard's whole content: data in a private format, with a text
// beside it when one is given.
void PutData(uint32_t format, const Clipboard::Bytes& data, const std::string* ansi) {
  auto& s = State();
  if (s.memory) {
    // Other private formats go too, and without a text the old one is reset, so nothing from an
    // earlier copy stays beside the new data.
    s.data.clear();
    s.data[format] = data;
    if (ansi)
      s.text = *ansi;
    else
      s.text.reset();
    return;
  }
  if (QClipboard* c = System()) {
    auto* m = new QMimeData;
    m->setData(MimeOf(format),
               QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size())));
    if (ansi) m->setText(AnsiToQString(*ansi));
    // Qt's clipboard takes ownership of the object, so it is not deleted here.
    c->setMimeData(m);
  }
}

// The clipboard's content with one format (or the text, format 0) set beside
// what it holds.
void AddToContent(uint32_t format, const QByteArray& bytes, const std::string* ansi) {
  QClipboard* c = System();
  if (!c) return;
  auto* m = new QMimeData;
  // setMimeData replaces everything, so the present content is copied into the new object first;
  // what is set after the loop overrides a copied entry of the same type.
  if (const QMimeData* old = c->mimeData())
    for (const QString& type : old->formats()) m->setData(type, old->data(type));
  if (ansi)
    m->setText(AnsiToQString(*ansi));
  else
    m->setData(MimeOf(format), bytes);
  c->setMimeData(m);
}

}  // namespace

uint32_t Clipboard::registerFormat(const std::string& name) {
  auto& formats = State().formats;
  for (size_t k = 0; k < formats.size(); ++k)
    if (formats[k] == name) return kFirstFormat + static_cast<uint32_t>(k);
  // Names are only appended, so a number stays valid once given: the first name gets 0xC000, the
  // second 0xC001.
  formats.push_back(name);
  return kFirstFormat + static_cast<uint32_t>(formats.size() - 1);
}

std::string Clipboard::formatName(uint32_t format) {
  auto& formats = State().formats;
  if (format < kFirstFormat || format - kFirstFormat >= formats.size()) return {};
  return formats[format - kFirstFormat];
}

void Clipboard::useMemoryStore(bool on) {
  auto& s = State();
  s.memory = on;
  s.text.reset();
  // Both directions start with an empty store; registered names keep their numbers.
  s.data.clear();
}

void Clipboard::clear() {
  auto& s = State();
  s.text.reset();
  s.data.clear();
  if (!s.memory)
    if (QClipboard* c = System()) c->clear();
}

void Clipboard::setText(const std::string& ansi) {
  auto& s = State();
  if (s.memory) {
    s.data.clear();
    s.text = ansi;
    return;
  }
  if (QClipboard* c = System()) c->setText(AnsiToQString(ansi));
}

std::optional<std::string> Clipboard::text(char replacement) {
  auto& s = State();
  // The store returns the text as it was set; `replacement` matters only for the conversion from
  // Qt's Unicode text.
  if (s.memory) return s.text;
  QClipboard* c = System();
  const QMimeData* m = c ? c->mimeData() : nullptr;
  if (!m || !m->hasText()) return std::nullopt;
  return QStringToAnsi(m->text(), replacement);
}

bool Clipboard::hasText() {
  return text().has_value();
}

void Clipboard::setData(uint32_t format, const Bytes& data) {
  PutData(format, data, nullptr);
}

void Clipboard::setDataWithText(uint32_t format, const Bytes& data, const std::string& ansi) {
  PutData(format, data, &ansi);
}

void Clipboard::addData(uint32_t format, const Bytes& data) {
  auto& s = State();
  if (s.memory) {
    s.data[format] = data;
    return;
  }
  AddToContent(format, QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size())),
               nullptr);
}

void Clipboard::addText(const std::string& ansi) {
  auto& s = State();
  if (s.memory) {
    s.text = ansi;
    return;
  }
  AddToContent(0, {}, &ansi);
}

std::optional<Clipboard::Bytes> Clipboard::data(uint32_t format) {
  auto& s = State();
  if (s.memory) {
    auto it = s.data.find(format);
    if (it == s.data.end()) return std::nullopt;
    // Data of zero bytes still counts as present: the caller gets an empty vector, not nullopt.
    return it->second;
  }
  QClipboard* c = System();
  const QMimeData* m = c ? c->mimeData() : nullptr;
  if (!m || !m->hasFormat(MimeOf(format))) return std::nullopt;
  QByteArray bytes = m->data(MimeOf(format));
  return Bytes(bytes.begin(), bytes.end());
}

bool Clipboard::hasFormat(uint32_t format) {
  return data(format).has_value();
}

}  // namespace plat
