// Entry of qov, the quote and invoice program. Until the main window with
// the document editor stands, it opens a window with the character screen,
// shows a sample page on it and reports the key and mouse codes it reads.
#include <cstdio>
#include <string>

#include "documents/graphicseq.h"
#include "output/crtview.h"
#include "platform/application.h"
#include "platform/form.h"

namespace {

// Texts in code page 437 (0x81 ü, 0x84 ä, 0x94 ö, 0xE1 ß).
void ShowSamplePage(output::TCrt& crt) {
  crt.WriteTextAttr("Angebot Nr. 2001-0815", 2, 17, 1);
  crt.WriteAt(
      "Malerbetrieb Muster, Hauptstra\xE1"
      "e 1, 12345 Musterstadt",
      3, 17);
  crt.WriteAt(documents::MakeDoubleRuleLine(63), 5, 17);
  crt.WriteAt(" Pos  Menge   Text                                       Preis     Betrag", 6, 1);
  crt.WriteAt(documents::MakeSingleRuleLine(79), 7, 1);
  crt.WriteAt(" 1      12.00 W\x84nde streichen, zweimal                    12.50     150.00", 8, 1);
  crt.WriteAt(" 2       3.00 T\x81ren lackieren                             45.00     135.00", 9, 1);
  crt.WriteAt(
      " 3       1.00 Gr\x94\xE1"
      "ere Ausbesserungen                      80.00      80.00",
      10, 1);
  crt.WriteAt(documents::MakeSingleRuleLine(79), 11, 1);
  crt.WriteTextAttr("Summe", 12, 17, 1);
  crt.WriteAt("DM      365.00", 12, 60);
  crt.MarkRange(80, 9, 1, true);
  crt.WriteAt("Das Hauptfenster mit dem Editor folgt; dies ist der Zeichenbildschirm.", 20, 2);
  crt.WriteTextAttr("Tasten und Mausklicks zeigen ihren Code in der letzten Zeile.", 21, 2, 2);
  crt.GotoXY(8, 17, true);
}

}  // namespace

int main(int argc, char** argv) {
  plat::ApplicationHost host(argc, argv);
  plat::Application& app = plat::Application::instance();
  app.setTitle("Angebote / Rechnungen");

  plat::Form window(nullptr);
  window.setClassName("TQovDemo");
  window.setCaption("Angebote / Rechnungen");
  output::TCrt crt;
  auto* screen = new output::CrtView(&window, crt);
  plat::Font font("FIXEDSYS", -16);
  crt.SetBaseFont(font);
  const output::CrtSize size = crt.SetLineCount(25);
  window.setClientSize(size.width, size.height);
  output::GraphicTable().SetCellSize(crt.CharWidth(), crt.CharHeight());
  output::InstallDocumentScreenServices(crt, output::GraphicTable());
  ShowSamplePage(crt);

  crt.OnTaste = [&crt](output::TCrt& c) {
    const output::CrtKeyCode code = c.ReadKey();
    char status[80];
    std::snprintf(status, sizeof status, "Code %04X   Zeile %3u  Spalte %2u   Shift %s", code, c.MouseLine,
                  c.MouseColumn, c.ShiftHeld ? "ja  " : "nein");
    crt.WriteTextAttr(std::string(status) + std::string(80, ' '), 25, 1, 1);
  };
  screen->setFocus();
  std::puts("qov: das Hauptfenster folgt; bisher zeigt qov den Zeichenbildschirm.");
  return app.run(window);
}
