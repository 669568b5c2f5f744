#pragma once

#include "base/Progress.h"
#include "base/Settings.h"
#include "base/Prompter.h"
#include "document/EditSession.h"
#include "document/Outcome.h"
#include "page/ElementPath.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace brimfold {

// The picture operations of the add- and modify-images dialogs and of the
// command-line tool. Each works inside an edit session; the caller commits it.
// Page names are the pictures' file names as the page lists them, ignoring the
// thumbnail prefix: "lamp.jpg" finds "bfth_lamp.jpg" on a page with thumbnails.

// A photo whose name is on the page already: replace the picture of that name?
struct DuplicateQuestion {
  std::string onPage;   // the source of the picture on the page
  std::string incoming; // the new photo
};
enum class DuplicateAnswer { Yes, No, YesToAll, NoToAll };
using DuplicateAsker = std::function<DuplicateAnswer(const DuplicateQuestion&)>;

// Asks the duplicate question through the prompter (Yes or No, with sizes and dates).
DuplicateAsker AskDuplicateWith(Prompter& prompter);

// Whether the page is laid out again after the change; a batch of changes lays
// it out once, at its end (FinishLayout).
enum class Layout { Now, Later };

// One change of the page's pictures, decided before the page is touched: `photo`
// takes the slot of the picture `replaces` (a page name), or is added.
struct PictureChange {
  std::string photo;
  std::optional<std::string> replaces;
};
// An addition or replacement with every question asked and decided: the copies of
// its new pictures render ahead on the image manager's workers from planning on,
// so a window can wait for them (JImageManager::RendersPending) with its event loop
// running, then apply the plan, which only writes files.
struct PicturePlan {
  Outcome outcome; // the results decided for each photo
  std::vector<PictureChange> changes;
  bool thumbnails = false;
  int total = 0; // photos asked about, for the progress
};

// New photos fill the placeholders, then grow the page by layout blocks; a photo
// whose name is on the page replaces that picture when the answer is yes. Every
// question is asked before the page changes; each photo is decoded once.
// A photo no decoder reads is not placed: the prompter names it and the reason, and its
// result is Refused while the others are placed.
Outcome AddPictures(EditSession& session, const std::vector<std::string>& photos, const DuplicateAsker& ask,
                    Prompter& prompter, Progress& progress, Layout layout = Layout::Now);
// AddPictures in its two halves: the questions (and the renders ahead), then the page.
[[nodiscard]] PicturePlan PlanAddPictures(EditSession& session, const std::vector<std::string>& photos,
                                          const DuplicateAsker& ask);
Outcome ApplyAddPictures(EditSession& session, PicturePlan plan, Prompter& prompter, Progress& progress,
                         Layout layout = Layout::Now);

// One replacement: the picture `pageName` gives its slot to `photo`; without a
// page name the photo is added.
struct Replacement {
  std::optional<std::string> pageName;
  std::string photo;
};
// A photo whose name another picture of the page has is refused with the
// message "Two images of the same name are not allowed", and so is one no decoder reads.
Outcome ReplacePictures(EditSession& session, const std::vector<Replacement>& replacements, Prompter& prompter,
                        Progress& progress);
[[nodiscard]] PicturePlan PlanReplacePictures(EditSession& session, const std::vector<Replacement>& replacements,
                                              Prompter& prompter);
Outcome ApplyReplacePictures(EditSession& session, PicturePlan plan, Prompter& prompter, Progress& progress);

Outcome RemovePictures(EditSession& session, const std::vector<std::string>& pageNames, Progress& progress,
                       Layout layout = Layout::Now);
// The Delete key on a selected picture: asks whether the picture named `name` leaves the page.
bool AskRemovePicture(const std::string& name, Prompter& prompter);
// Removes the pictures under the element at `element` (a picture, a placeholder or
// a block) with their blocks, as the Delete key does once the question is answered.
Outcome RemovePicturesUnder(EditSession& session, const page::ElementPath& element);

Outcome SwapPictures(EditSession& session, const std::string& first, const std::string& second, bool scroll,
                     Layout layout = Layout::Now);
// Applies the sizes and lays the page out once after a batch.
Outcome FinishLayout(EditSession& session);

// The settings of the modify-images dialog; what is unset stays as it is.
struct PictureChanges {
  std::optional<int> sizePercent; // 1..100 of the largest size that fits
  std::optional<std::uint32_t> quality;
  // -1 upright as the source, or 90, 180, 270 degrees clockwise.
  std::optional<std::int32_t> rotation;
  std::optional<std::int32_t> brightness;
  // The seller's alt text of the pictures; an empty one gives them their made text again.
  std::optional<std::string> altText;
  bool Empty() const { return !sizePercent && !quality && !rotation && !brightness && !altText; }
};
// Whether a thumbnail's enlarged picture takes a setting too (every setting but the size).
enum class EnlargedFollows { Yes, No };
// Re-renders the pictures (their names as the page holds them, "bfth_" included) from
// their sources with the changed settings, one setting at a time as the dialog's tabs
// go (size, quality, rotation, brightness); the alt text changes the page only.
// `changed` hears of each picture whose setting changed.
Outcome ModifyPictures(EditSession& session, const std::vector<std::string>& pictures, const PictureChanges& changes,
                       Progress& progress, EnlargedFollows enlarged = EnlargedFollows::Yes,
                       const std::function<void(const std::string&)>& changed = {});
// ModifyPictures in its two halves, for a window that keeps running meanwhile: the plan
// starts rendering, on the image manager's workers, every copy its steps will write
// (the window waits for JImageManager::RendersPending with its event loop running),
// then the apply changes the records, writes the files and shows them on the page.
// Nothing changes before the apply, so a newer change is planned again with the steps
// still waiting (WithNewerStep) and the older plan is dropped.
struct ModifyStep {
  std::vector<std::string> pictures;
  PictureChanges changes;
  EnlargedFollows enlarged = EnlargedFollows::Yes;
};
struct ModifyPlan {
  std::vector<ModifyStep> steps;
  std::string folder;                 // where the copies render to
  std::vector<std::string> rendering; // the copies rendering ahead
  int renders = 0;                    // how many renders were started
  std::string title;                  // what the newest step does ("Sizing", ...)
};
[[nodiscard]] ModifyPlan PlanModifyPictures(EditSession& session, std::vector<ModifyStep> steps);
// `steps` followed by `newer`, without the steps that `newer` overrides in full (the
// same pictures, and every setting they change is one it changes).
[[nodiscard]] std::vector<ModifyStep> WithNewerStep(std::vector<ModifyStep> steps, ModifyStep newer);
// Forgets the renders of a plan that will not be applied.
void DropModifyPlan(EditSession& session, const ModifyPlan& plan);
Outcome ApplyModifyPictures(EditSession& session, const ModifyPlan& plan, Progress& progress,
                            const std::function<void(const std::string&)>& changed = {});

Outcome SetThumbnails(EditSession& session, bool on);

// Stores the "HiDpiCopies" setting and brings the page's user pictures in line with it
// at once: each copy is written again with its 2x copy (on) or without one (off), and
// the page's srcsets and enlarged pages follow.
Outcome SetHiDpiCopies(EditSession& session, const JSettings& settings, bool on, Progress& progress);

// The page's user pictures by their page names, in page order.
std::vector<std::string> UserPictureNames(EditSession& session);
// The page name (as on the page) of a user picture named `name`, ignoring case and the thumbnail prefix.
std::optional<std::string> FindUserPicture(PageHost& host, const std::string& name);

} // namespace brimfold
