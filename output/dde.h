#pragma once
// The DDE client (dde_u): one conversation at a time with a partner program,
// the spreadsheet or the costing partner, for cells and named items; a
// short-lived conversation of its own hands a fax job to the fax program.
// Texts are in the window code page (DDE's CF_TEXT).
//
// Without a spreadsheet that serves "EXCEL", the spreadsheet conversation
// works on a sheet file in the user's documents directory: pokes fill it, the
// close writes it and opens it on the desktop, requests read what the user
// saved.

#include <string>

#include "foundation/real48.h"

namespace output {

using foundation::Extended;

// Messages of failed transactions, followed by the item or cell name.
enum DdeErrorCode { kDdePokeFailed = 1, kDdeRequestFailed = 2, kDdeNoData = 3 };
// An information box centred over the active form.
void ShowDdeError(int code, const std::string& item);

// Opens the conversation with the program's service on the topic; when no
// partner serves it, starts the program from the program directory (path
// slot 0) or PATH ("DEZA" with "/m") and connects again. Nothing happens
// while a conversation is open. True when a conversation is open afterwards.
[[nodiscard]] bool DdeOpenConversation(const std::string& program, const std::string& topic);
// The spreadsheet conversation: service "EXCEL", topic sheet + ".XLS"; the
// sheet file sheet + ".fods" when no spreadsheet serves it.
[[nodiscard]] bool DdeConnectSpreadsheet(const std::string& sheet);
// Ends the conversation (a failure is shown; the conversation ends anyway).
// True when it ended cleanly: every transaction had its one answer and the
// partner agreed to the end with no line left over (ddeprotocol.md). Only
// then are the values it answered sure to be the ones asked for: a command
// that takes values keeps them until this says so.
[[nodiscard]] bool DdeCloseConversation();
[[nodiscard]] bool IsDdeConnected();

// Cells "Z" row "S" column. Every operation does nothing and fails when no
// conversation is open; a failed transaction shows its message and fails.
std::string DdeCellName(int row, int column);
[[nodiscard]] bool DdePokeCellNumber(int row, int column, int width, Extended value, int decimals);
[[nodiscard]] bool DdePokeCellText(int row, int column, const std::string& text);
// A number with a decimal comma ('.' before it are thousands separators) or
// a decimal point; an empty cell is 0. A value that is no number shows
// message 3 and leaves `value` (and `decimals`) unchanged.
[[nodiscard]] bool DdeRequestCellNumber(int row, int column, Extended& value);
[[nodiscard]] bool DdeRequestCellText(int row, int column, Extended& value, int& decimals);
[[nodiscard]] bool DdePokeItem(const std::string& item, const std::string& text);
// Requests the item without poking first; the answer trimmed.
[[nodiscard]] bool DdeRequestPlainItem(const std::string& item, std::string& answer);
// Pokes "REQUEST;" a ";" b ";" to the item and requests it; the answer trimmed.
[[nodiscard]] bool DdeQueryItem(const std::string& item, int a, int b, std::string& answer);
// Pokes the text to the item and requests it; the answer trimmed.
[[nodiscard]] bool DdeRequestItem(const std::string& item, const std::string& text, std::string& answer);

// Sets receiver and fax number in the fax program (service "FAXMNG", topic
// "Transmit"): the number is the prefix and the digits of the text after
// "FAX:" (all its digits without one). True when both were set.
[[nodiscard]] bool DdeSendFax(const std::string& addressKey, const std::string& prefix,
                              const std::string& text);

// Posts a window message to a partner without a conversation (the macro
// recorder); false when none listens.
[[nodiscard]] bool PostToPartner(const std::string& service, int message, long wParam, long lParam);

// The number reading of the requests: true with the value and its decimals.
[[nodiscard]] bool ParseDdeNumber(const std::string& answer, Extended& value, int& decimals);

// How long a started partner has to serve its socket (3000 ms; tests on a
// busy machine give it longer).
inline constexpr int kDefaultPartnerStartWaitMs = 3000;
void SetPartnerStartWait(int ms);

// Ends any conversation without a word (tests, program end).
void ResetDdeConversation();

}  // namespace output
