#include "platform/filedialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTimer>
#include <QTreeView>
#include <utility>

#include "platform/qtstring.h"

namespace plat {
namespace {

FileDialogHook& Hook() {
  static FileDialogHook hook;
  return hook;
}

// Qt's file model writes the dates in the locale the desktop was started
// with (often English or C); the chooser shows them as a German reads them.
class GermanDates : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    constexpr int kDateColumn = 3;
    if (role == Qt::DisplayRole && index.column() == kDateColumn)
      if (auto* files = qobject_cast<QFileSystemModel*>(sourceModel()))
        return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
    return QIdentityProxyModel::data(index, role);
  }
};

std::vector<std::string> SplitBars(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t bar = text.find('|', start);
    const size_t end = bar == std::string::npos ? text.size() : bar;
    parts.push_back(text.substr(start, end - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return parts;
}

}  // namespace

FileDialogHook setFileDialogHook(FileDialogHook hook) {
  return std::exchange(Hook(), std::move(hook));
}

std::string qtFilterList(const std::string& filter) {
  if (filter.empty()) return {};
  const auto parts = SplitBars(filter);
  std::string lines;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns = parts[i + 1];
    for (char& c : patterns) {
      if (c == ';') c = ' ';
    }
    if (!lines.empty()) lines += ";;";
    lines += parts[i] + " (" + patterns + ")";
  }
  return lines;
}

FileDialogResult showFileDialog(const FileDialogRequest& request) {
  if (Hook()) return Hook()(request);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return std::nullopt;

  QFileDialog dialog(QApplication::activeWindow(), Utf8ToQString(request.title),
                     QFile::decodeName(request.directory.c_str()));
  dialog.setAcceptMode(request.mode == FileDialogMode::Save ? QFileDialog::AcceptSave
                                                            : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.mode == FileDialogMode::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setProxyModel(new GermanDates(&dialog));
  // The program asks its own question before it writes over a file.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // Patterns match regardless of case, as on the file systems the names came from.
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  const QStringList filters =
      Utf8ToQString(qtFilterList(request.filter)).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const int index = request.filterIndex - 1;
    if (index >= 0 && index < filters.size()) dialog.selectNameFilter(filters[index]);
  }
  // The size, the type and the date take the room their words need, the
  // names the rest: set once the chooser shows, after it has restored the
  // columns as it last left them.
  QTimer::singleShot(0, &dialog, [&dialog] {
    if (auto* view = dialog.findChild<QTreeView*>()) {
      QHeaderView* header = view->header();
      header->setStretchLastSection(false);
      header->setSectionResizeMode(0, QHeaderView::Stretch);
      for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
  });
  if (!request.defaultSuffix.empty()) dialog.setDefaultSuffix(Utf8ToQString(request.defaultSuffix));
  if (!request.fileName.empty()) dialog.selectFile(QFile::decodeName(request.fileName.c_str()));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // Paths keep their bytes.
  return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}

}  // namespace plat
