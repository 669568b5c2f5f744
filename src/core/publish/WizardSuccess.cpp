/*
 * Decides what the bookmark-created dialog shows, fills the record's information into its text and
 * stores a manual edit.
 */
#include "publish/WizardSuccess.h"

#include <cctype>

namespace brimfold {

namespace {

constexpr std::string_view kPlaceholder = "No Information";

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    default: out += c;
    }
  }
  return out;
}

} // namespace

// The order matters: a record that needs a manual edit gets that layout even when it also has
// extra information.
WizardSuccessLayout ChooseSuccessLayout(const ServerBookmark& record) {
  if (record.needsManualEdit != 0)
    return {true, true, "ManualEditInfo.html", true};
  if (!record.extraInfo.empty())
    return {true, false, "DONEAdditionalInfo.html", true};
  return {false, false, "BookmarkDONE.html", false};
}

// A match inside a longer word, as in "No Informations", is passed over and the search goes on one
// character later. Only the inserted information is escaped, as the page text is already HTML.
std::string ReplaceNoInformation(std::string_view pageText, std::string_view information) {
  for (std::size_t pos = pageText.find(kPlaceholder); pos != std::string_view::npos;
       pos = pageText.find(kPlaceholder, pos + 1)) {
    std::size_t end = pos + kPlaceholder.size();
    bool wordStart = pos == 0 || !IsWordChar(pageText[pos - 1]);
    bool wordEnd = end == pageText.size() || !IsWordChar(pageText[end]);
    if (wordStart && wordEnd)
      return std::string(pageText.substr(0, pos)) + EscapeHtml(information) +
             std::string(pageText.substr(end));
  }
  return std::string(pageText);
}

// Every field is taken over, the name included, and the flag is cleared afterwards because the
// edited copy may still carry it.
void ApplyManualEdit(ServerBookmark& record, const ServerBookmark& edited) {
  record = edited;
  record.needsManualEdit = 0;
}

} // namespace brimfold
