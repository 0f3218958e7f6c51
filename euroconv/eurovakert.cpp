/*
 * Builds the program's window and menu and ties them to the conversion run, which itself knows no
 * windows. Setup loads the configuration and then lets PrepareConversionProgram decide whether the
 * program stays open; after that a menu choice reaches Kommando by its command number. The station
 * notice is the second form here, and the run reaches it through the confirmStations hook.
 */
#include "euroconv/eurovakert.h"

#include "euroconv/convstate.h"
#include "euroconv/driver.h"
#include "forms/widintl.h"
#include "foundation/helpers.h"
#include "foundation/network.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "platform/application.h"
#include "platform/menu.h"

namespace euroconv {

TFEurovakert::TFEurovakert(plat::Component* owner) : TFKelvo(owner) {
  setClassName("TFEurovakert");
  setName("FEurovakert");
  setCaption("Trelmoskar-Datenkonvertierung DM --> Euro");
  Image1 = new LogoImage(this);
  Image1->setParent(this);
  MainMenu1 = new plat::MainMenu(this);
  MainMenu1->setName("MainMenu1");
  struct Item {
    const char* name;
    const char* caption;
    int command;
  };
  for (const Item& i : {Item{"UmstellungaufEuro1", "&Umstellung auf Euro", kConvertCommand},
                        Item{"Hilfe1", "&Hilfe", kHelpCommand}, Item{"Ende1", "&Ende", kEndCommand}})
    MainMenu1->items().add(i.caption, i.command)->setName(i.name);
  setMenu(MainMenu1);
  ConnectMenu();
  // The logo window's size wins over the form's own 373 x 217 at 295, 225.
  ApplyScreenSize();
}

// LoadPathConfig comes first because the help path and the start-up checks read the path table.
// PrepareConversionProgram comes last, when the flags are loaded.
void TFEurovakert::Setup() {
  foundation::LoadPathConfig();
  forms::InitWidgetLibrary();
  foundation::LoadFlags();
  foundation::LoadPrintSettings();
  foundation::StartNetwork();
  HelpFile =
      foundation::CapShort(foundation::config().pathTable[foundation::kSystemDirectory] + "eurovak.hlp")
          .substr(0, 80);
  // A hook set beforehand is kept, so the question can be answered without this form.
  if (!conversionState().hooks.confirmStations)
    conversionState().hooks.confirmStations = ConfirmOtherStationsEnded;
  if (!PrepareConversionProgram()) close();
}

void TFEurovakert::Kommando(int command) {
  switch (command) {
    case kConvertCommand:
      RunEuroConversion();
      break;
    case kHelpCommand:
      foundation::ShowHelp(0, 0);
      break;
    case kEndCommand:
      Busy = false;  // the end is no running command
      close();
      break;
    default:
      break;
  }
}

const forms::FormDecl& TFUserNrLog::Declaration() {
  using namespace forms;
  // Built at the first call and kept until the program ends, so the returned reference stays
  // valid. The umlauts here are in the Windows code page (\xFC), unlike the DOS ones (\x81) in the
  // run's messages.
  static const FormDecl d{
      "TFUserNrLog",
      "Hinweis",
      0,
      0,
      plat::FormBorder::Dialog,
      {decl::Label(
           "Es werden noch Trelmoskar-Programme ausgef\xFChrt! Bitte beenden Sie alle Trelmoskar-Programme "
           "auf diesem und allen weiteren Netzwerkrechnern."),
       decl::Label(
           "Wenn Sie alle Programme beendet haben, best\xE4tigen Sie den Start der Umstellung mit OK."),
       decl::Label("Wollen Sie die Umstellung auf EURO durchf\xFChren?"), decl::Button(1, "&OK", true),
       decl::Button(2, "&Abbruch")}};
  return d;
}

TFUserNrLog::TFUserNrLog(plat::Component* owner) : TEntryForm(owner, Declaration()) {}

bool ConfirmOtherStationsEnded() {
  auto form = std::make_unique<TFUserNrLog>(plat::Application::instance().mainForm());
  form->CenterOnOwner();
  // The form is handed over to ExecuteForm and must not be used here afterwards.
  return forms::ExecuteForm(std::move(form));
}

void RegisterEntryFormClasses(forms::FormCatalog& catalog) {
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFUserNrLog);
}

}  // namespace euroconv
