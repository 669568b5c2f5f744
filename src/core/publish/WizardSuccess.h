#pragma once

#include "publish/ServerBookmark.h"

#include <string>
#include <string_view>

namespace brimfold {

// The bookmark-created dialog's layout for a record: which of the two extra
// buttons it shows, the text file it loads from the wizard text folder, and
// whether "No Information" in that text becomes the record's information.
struct WizardSuccessLayout {
  bool showSupportPage = false; // "Your ISP's support page"
  bool showManualEdit = false;  // "Manually edit bookmark"
  std::string textFile;
  bool replaceNoInformation = false;

  friend bool operator==(const WizardSuccessLayout&, const WizardSuccessLayout&) = default;
};
WizardSuccessLayout ChooseSuccessLayout(const ServerBookmark& record);

// The page text with its first "No Information" (case and whole words matching)
// replaced by the information, escaped for the HTML text; unchanged when it has
// none.
std::string ReplaceNoInformation(std::string_view pageText, std::string_view information);

// "Manually edit bookmark" saved: the record takes the edited one, which no longer
// needs a manual edit. The caller then saves the bookmark table.
void ApplyManualEdit(ServerBookmark& record, const ServerBookmark& edited);

} // namespace brimfold
