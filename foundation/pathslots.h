#pragma once
// The slots of the installation's path table (StartConfig::pathTable), in
// the order of konf.dat's lines: every data file of the system lies in one of
// these directories.

namespace foundation {

inline constexpr int kSystemDirectory = 0;       // program data, "mw", Tambik, flag.dat, the station log
inline constexpr int kMasterDataDirectory = 1;   // articles, services, labour rates
inline constexpr int kAddressDirectory = 2;      // addresses
inline constexpr int kDocumentDirectory = 3;     // quotes and the other documents
inline constexpr int kMeasurementDirectory = 4;  // measurements
inline constexpr int kLetterDirectory = 5;       // letters
inline constexpr int kTemporaryDirectory = 6;    // temporary files
inline constexpr int kOverlayDirectory = 7;      // overlays
inline constexpr int kNetworkUserDirectory = 8;  // network-user files (flaguser.dat, the printer settings)
inline constexpr int kSwapOutDirectory = 9;      // swapped-out files
inline constexpr int kSiteDirectory = 10;        // construction sites
inline constexpr int kClientDirectory = 11;      // the client's directory; the system directory without one
inline constexpr int kThirteenthDirectory = 12;  // konf.dat's thirteenth line, taken unchanged

}  // namespace foundation
