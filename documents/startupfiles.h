#pragma once
// The settings files the document needs at start-up: "zeilen" (the line and
// position capacities) and "ts" (the eight own-company lines the mask uses).
// A missing, unreadable or invalid file ends the program with the error box
// naming it.

namespace documents {

// Reads "zeilen" from the network-users directory (path slot 8) into the
// capacities the line store is allocated with: lines above 30002 become 30000, positions above 10001
// become 9999, 500 positions when the file holds one value. Fewer than 100
// lines or 1 position are a data error.
[[nodiscard]] bool LoadDocumentCapacities();

// Reads the eight lines of "ts" from the client directory (path slot 11):
// byte 13 ends a line, every other byte plus 12 is a character, at most 120
// characters a line.
[[nodiscard]] bool LoadOwnCompanyLines();

}  // namespace documents
