/*
 * Adds, replaces, removes, swaps and modifies the pictures of the page an EditSession works on,
 * and switches its thumbnails and HiDPI copies. Adding, replacing and modifying go in two stages:
 * a plan reads the page, settles questions or name clashes and starts rendering the copies, then
 * an apply changes the page's model inside EditSession::Run. A plan holds slot names read when it
 * was made, so it must be applied before the page's pictures change in another way. Slot names
 * carry the thumbnail prefix in thumbnail mode, so names are compared without it. Nothing here
 * commits or rolls back the session: the caller decides that from the Outcome.
 */
#include "document/PageOperations.h"

#include "base/AsciiCase.h"
#include "base/Paths.h"
#include "document/ShowloomDoc.h"
#include "images/ImageManager.h"
#include "images/ImageRecord.h"
#include "images/PictureProblem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>

namespace brimfold {
namespace fs = std::filesystem;

namespace {

// Describes a file for the duplicate question, as in "12 KB   2020-01-31 09:05", in local time. A
// file that cannot be read still gives text: "?" for the size, and no date.
std::string SizeAndDate(const std::string& path) {
  std::error_code error;
  std::uintmax_t size = fs::file_size(path, error);
  // Rounds up to whole KB: 1 byte gives (1 + 1023) / 1024 = 1 KB, 1024 bytes give 1 KB and 1025
  // give 2 KB; only an empty file shows 0 KB.
  std::string text = error ? std::string("?") : std::to_string((size + 1023) / 1024) + " KB";
  auto modified = fs::last_write_time(path, error);
  if (!error) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(modified));
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &local);
    text += std::string("   ") + buffer;
  }
  return text;
}

// The page's user pictures as the page names them ("bfth_" included in thumbnail mode).
std::vector<std::string> SlotNames(const PageHost& host) {
  std::vector<std::string> files;
  host.CollectImageFiles(page::ImageSelection::UserOnly, files);
  std::vector<std::string> names;
  for (const std::string& file : files)
    names.push_back(FileNameOf(file));
  return names;
}

// The closing step of a change to the page's pictures. Operations given a layout other than
// Layout::Now leave it out, and FinishLayout then runs it once for several of them.
void LayOut(page::JHtmlPage& page) {
  page.ApplyImageSizes();
  page.LayoutPass(page::LayoutPassMode::ResetDesignedSizes);
}

// Applies the changes in order: a replacement in its slot, an addition into the next
// slot; once an addition used the page's marker, the remaining additions go in
// together at the marker (the blocks grow while their copies render ahead).
// False, after the user was told, when the page could not grow to take them all.
bool ApplyChanges(page::JHtmlPage& page, const std::vector<PictureChange>& changes, bool thumbnails,
                  const fs::path& folder, Progress& progress, int total, const std::string& text) {
  // Pictures no decoder reads are skipped by the page; the caller hears of them through TakeRefused.
  bool usedMarker = false;
  // Additions held back once the marker is in use. If the first of three photos uses it, the other
  // two land here and go in with one InsertImagesAtMarker call, in their order.
  std::vector<std::string> collected;
  for (const PictureChange& change : changes) {
    std::string name = NormalizeImageName(FileNameOf(change.photo));
    // Looked at before usedMarker, so a replacement is carried out in its turn and never held back
    // with the additions. It must follow the addition it may refer to: a plan can replace a
    // picture placed earlier in the same list.
    if (change.replaces) {
      progress.StepItem(total, text, name);
      page.ReplaceImageByName(*change.replaces, change.photo, thumbnails, folder, false);
      continue;
    }
    if (usedMarker) {
      collected.push_back(change.photo);
      continue;
    }
    progress.StepItem(total, text, name);
    std::string path = change.photo;
    // usedMarker is passed in and decides how the next rounds go. The growth failure is taken
    // after each insertion, so the first one stops the loop and leaves the later changes undone.
    page.InsertImage(path, thumbnails, folder, usedMarker);
    if (page.TakeGrowthFailure())
      return false;
  }
  if (!collected.empty())
    page.InsertImagesAtMarker(collected, thumbnails, folder);
  // Covers the collected additions, whose growth failure has not been asked for yet.
  return !page.TakeGrowthFailure();
}

// A change the page could not complete is refused as a whole: the caller keeps none
// of it (a command rolls its session back). The photos that found no slot are refused.
void RefuseIncomplete(const PageHost& host, Outcome& outcome) {
  outcome.kind = Outcome::Kind::Refused;
  outcome.message = "the page could not take every picture: a layout block is missing or broken";
  // Read again from the host after the step has run, so it shows which additions did find a slot.
  const std::vector<std::string> onPage = SlotNames(host);
  for (FileOutcome& file : outcome.files) {
    bool shown = std::any_of(onPage.begin(), onPage.end(), [&](const std::string& slot) {
      return EqualsIgnoringCase(WithoutThumbnailPrefix(slot), file.pageName);
    });
    // Only files still counted as Placed are turned into refusals. Replaced and skipped ones keep
    // their result, and a photo TakeRefused has marked keeps its own reason.
    if (file.result == FileOutcome::Result::Placed && !shown) {
      file.result = FileOutcome::Result::Refused;
      file.reason = outcome.message;
    }
  }
}

// Marks the photos the page refused (no decoder read them) and tells the user about
// them in one message.
void TakeRefused(page::JHtmlPage& page, Outcome& outcome, Prompter& prompter) {
  const std::vector<RefusedPicture> refusedPictures = page.TakeRefusedPictures();
  if (!refusedPictures.empty())
    prompter.Message(RefusalMessage(refusedPictures), MessageIcon::Error);
  for (const RefusedPicture& refused : refusedPictures) {
    // Each refusal marks one entry, the first with its path that is not refused yet. A photo given
    // twice and refused twice therefore gets both entries marked: the second round passes over the
    // first entry.
    for (FileOutcome& file : outcome.files)
      if (file.path == refused.path && file.result != FileOutcome::Result::Refused) {
        file.result = FileOutcome::Result::Refused;
        file.reason = ProblemText(refused.problem);
        break;
      }
  }
}

// Renders ahead, on the worker pool, the copies of the photos that become pictures
// (a replacement's copy is written as an addition's is).
void RenderAhead(EditSession& session, const std::vector<PictureChange>& changes, bool thumbnails) {
  std::vector<std::string> photos;
  for (const PictureChange& change : changes)
    photos.push_back(change.photo);
  session.Doc().Images().PrepareImages(photos, session.ImageFolder().string(), thumbnails);
}

} // namespace

// The asker keeps a reference to `prompter`, which must outlive it. It answers plain Yes or No,
// never one for all, so PlanAddPictures asks again for each further duplicate; an answer other
// than Yes counts as No.
DuplicateAsker AskDuplicateWith(Prompter& prompter) {
  return [&prompter](const DuplicateQuestion& question) {
    Answer answer = prompter.Ask("Duplicate file names encountered\nReplace file : " + question.onPage + "   " +
                                     SizeAndDate(question.onPage) + "\nWITH " + question.incoming + "   " +
                                     SizeAndDate(question.incoming) + "?",
                                 AskButtons::YesNo);
    return answer == Answer::Yes ? DuplicateAnswer::Yes : DuplicateAnswer::No;
  };
}

// Returns the slot's name as the page has it, not as the caller wrote it: in thumbnail mode
// "Beach.jpg" finds "bfth_beach.jpg". Calls on the page model need that exact name. Prefix and
// case do not count in the search, and the first match wins.
std::optional<std::string> FindUserPicture(PageHost& host, const std::string& name) {
  std::string wanted = WithoutThumbnailPrefix(name);
  for (const std::string& slot : SlotNames(host))
    if (EqualsIgnoringCase(WithoutThumbnailPrefix(slot), wanted))
      return slot;
  return std::nullopt;
}

// Needs a page view: EditSession::Host throws std::logic_error without one.
std::vector<std::string> UserPictureNames(EditSession& session) {
  std::vector<std::string> names;
  for (const std::string& slot : SlotNames(session.Host()))
    names.push_back(WithoutThumbnailPrefix(slot));
  return names;
}

// Changes nothing on the page. Without an active session the plan carries a Failed outcome, which
// ApplyAddPictures passes on, so callers need not check in between.
PicturePlan PlanAddPictures(EditSession& session, const std::vector<std::string>& photos,
                            const DuplicateAsker& ask) {
  PicturePlan plan;
  if (!session.Active()) {
    plan.outcome = Outcome::Failed("no page to add pictures to");
    return plan;
  }
  PageHost& host = session.Host();
  const bool thumbnails = host.IsThumbnailMode();
  JImageManager& images = session.Doc().Images();

  // The questions come first; the page then takes every change in one step.
  Outcome& outcome = plan.outcome;
  std::vector<PictureChange>& changes = plan.changes;
  // Stands for the page as it will be after the changes planned so far. If two photos from
  // different folders share a name that is new to the page, the first is Placed and added here, so
  // the second is found to be a duplicate and asked about; on Yes it replaces the first.
  std::vector<std::string> onPage = SlotNames(host);
  // Set by the first YesToAll or NoToAll; the duplicates after it take that answer without a
  // question.
  std::optional<DuplicateAnswer> toAll;
  for (const std::string& photo : photos) {
    std::string name = NormalizeImageName(FileNameOf(photo));
    auto existing = std::find_if(onPage.begin(), onPage.end(), [&](const std::string& slot) {
      return EqualsIgnoringCase(WithoutThumbnailPrefix(slot), name);
    });
    if (existing == onPage.end()) {
      onPage.push_back(thumbnails ? ThumbnailName(name) : name);
      changes.push_back({photo, std::nullopt});
      outcome.files.push_back({photo, FileOutcome::Result::Placed, name, {}});
      continue;
    }
    DuplicateAnswer answer = toAll ? *toAll : DuplicateAnswer::No;
    if (!toAll) {
      const ImageRecord* record = images.Find(*existing);
      // The path the question names, from which AskDuplicateWith also reads size and date. The
      // record's source path is preferred; without a record, the copy in the working picture
      // folder has to do.
      std::string source = record ? record->sourcePath : (session.ImageFolder() / *existing).string();
      // A photo placed earlier in this same addition is named by its own path.
      for (const PictureChange& change : changes)
        if (!change.replaces && EqualsIgnoringCase(NormalizeImageName(FileNameOf(change.photo)), name))
          source = change.photo;
      answer = ask(DuplicateQuestion{source, photo});
      if (answer == DuplicateAnswer::YesToAll || answer == DuplicateAnswer::NoToAll)
        toAll = answer;
    }
    // A skipped photo is reported but gets no change, so no copy is rendered for it.
    if (answer == DuplicateAnswer::No || answer == DuplicateAnswer::NoToAll) {
      outcome.files.push_back({photo, FileOutcome::Result::Skipped, name, {}});
      continue;
    }
    // The change keeps the slot's exact name for ReplaceImageByName, while the outcome reports it
    // without the prefix. onPage needs no update, as the new name differs from the old one in case
    // at most.
    changes.push_back({photo, *existing});
    outcome.files.push_back({photo, FileOutcome::Result::Replaced, WithoutThumbnailPrefix(*existing), {}});
  }

  plan.thumbnails = thumbnails;
  plan.total = static_cast<int>(photos.size());
  // Comes after the loop because only then are all answers known. The rendering can go on while
  // the caller waits, before it applies the plan.
  RenderAhead(session, changes, thumbnails);
  return plan;
}

// Applies a plan from PlanAddPictures, which must have been made on the same session. A plan that
// failed is returned as it is; a session that has ended since then gives a failure too.
Outcome ApplyAddPictures(EditSession& session, PicturePlan plan, Prompter& prompter, Progress& progress,
                         Layout layout) {
  Outcome outcome = std::move(plan.outcome);
  if (!session.Active() || outcome.kind == Outcome::Kind::Failed)
    return session.Active() ? outcome : Outcome::Failed("no page to add pictures to");
  PageHost& host = session.Host();
  bool prepared = true;
  bool complete = true;
  session.Run([&](page::JHtmlPage& page, const fs::path& folder) {
    // Must succeed before the first insertion. When it fails, no change is applied, and the
    // outcome is refused below.
    prepared = page.PrepareForImages();
    if (!prepared)
      return;
    complete = ApplyChanges(page, plan.changes, plan.thumbnails, folder, progress, plan.total, "Adding");
    // Runs even when the page could not grow, so photos no decoder reads get their own reason
    // before RefuseIncomplete gives the general one to the rest.
    TakeRefused(page, outcome, prompter);
    if (layout == Layout::Now)
      LayOut(page);
  });
  progress.End();
  if (!prepared) {
    outcome.kind = Outcome::Kind::Refused;
    outcome.message = "the page has no place for pictures";
  } else if (!complete) {
    RefuseIncomplete(host, outcome);
  }
  return outcome;
}

// Both stages at once, for callers that need not wait in between. The plan is made as an argument
// of the apply, so all questions are answered before the page is touched.
Outcome AddPictures(EditSession& session, const std::vector<std::string>& photos, const DuplicateAsker& ask,
                    Prompter& prompter, Progress& progress, Layout layout) {
  return ApplyAddPictures(session, PlanAddPictures(session, photos, ask), prompter, progress, layout);
}

// A replacement with a page name takes over that slot; one without becomes an addition. Unlike
// PlanAddPictures, a name already in use is not asked about: the user is told, that photo is
// refused and the others go on.
PicturePlan PlanReplacePictures(EditSession& session, const std::vector<Replacement>& replacements,
                                Prompter& prompter) {
  PicturePlan plan;
  if (!session.Active()) {
    plan.outcome = Outcome::Failed("no page to replace pictures on");
    return plan;
  }
  PageHost& host = session.Host();
  const bool thumbnails = host.IsThumbnailMode();
  std::vector<std::string> onPage = SlotNames(host);

  Outcome& outcome = plan.outcome;
  std::vector<PictureChange>& changes = plan.changes;
  for (const Replacement& replacement : replacements) {
    std::string newName = NormalizeImageName(FileNameOf(replacement.photo));
    std::optional<std::string> target;
    if (replacement.pageName) {
      target = FindUserPicture(host, *replacement.pageName);
      if (!target) {
        outcome.files.push_back({replacement.photo, FileOutcome::Result::Refused, *replacement.pageName,
                                 "no picture " + *replacement.pageName + " on the page"});
        continue;
      }
    }
    // Two pictures of one name cannot share the picture folder; the replaced one may
    // give its name to a photo of exactly that name.
    bool clash = false;
    // The new name is compared with each slot without regard to case, but the exception for the
    // replaced picture is exact. Over "beach.jpg", a photo whose name is "beach.jpg" may go, while
    // "Beach.jpg" clashes.
    for (const std::string& slot : onPage)
      if (EqualsIgnoringCase(WithoutThumbnailPrefix(slot), newName) &&
          !(target && slot == *target && WithoutThumbnailPrefix(*target) == newName))
        clash = true;
    if (clash) {
      std::string message = "Error: A file of name \"" + FileNameOf(replacement.photo) +
                            "\" already exists in this page.\nTwo images of the same name are not allowed.";
      prompter.Message(message, MessageIcon::Error);
      outcome.files.push_back({replacement.photo, FileOutcome::Result::Refused, newName, message});
      continue;
    }
    if (target) {
      // Frees the old name for the replacements that follow. With a.jpg and b.jpg on the page,
      // replacing a.jpg by c.jpg lets a photo a.jpg then replace b.jpg; in the opposite order
      // a.jpg is still taken and that photo is refused.
      std::erase(onPage, *target);
      outcome.files.push_back({replacement.photo, FileOutcome::Result::Replaced, WithoutThumbnailPrefix(*target), {}});
    } else {
      outcome.files.push_back({replacement.photo, FileOutcome::Result::Placed, newName, {}});
    }
    onPage.push_back(thumbnails ? ThumbnailName(newName) : newName);
    changes.push_back({replacement.photo, target});
  }

  plan.thumbnails = thumbnails;
  plan.total = static_cast<int>(replacements.size());
  RenderAhead(session, changes, thumbnails);
  return plan;
}

// Applies a plan from PlanReplacePictures and lays the page out in the same step. One refused
// photo makes the whole outcome Refused, although the other changes have been made in the working
// copy, so the caller must look at the outcome before it commits.
Outcome ApplyReplacePictures(EditSession& session, PicturePlan plan, Prompter& prompter, Progress& progress) {
  Outcome outcome = std::move(plan.outcome);
  if (!session.Active() || outcome.kind == Outcome::Kind::Failed)
    return session.Active() ? outcome : Outcome::Failed("no page to replace pictures on");
  PageHost& host = session.Host();
  bool complete = true;
  session.Run([&](page::JHtmlPage& page, const fs::path& folder) {
    // Pure replacements reuse the slots they have; only a change without a slot needs the page
    // prepared for more pictures.
    bool adds = std::any_of(plan.changes.begin(), plan.changes.end(), [](const PictureChange& c) { return !c.replaces; });
    if (adds && !page.PrepareForImages())
      return;
    complete = ApplyChanges(page, plan.changes, plan.thumbnails, folder, progress, plan.total, "Processing");
    TakeRefused(page, outcome, prompter);
    LayOut(page);
  });
  progress.End();
  // Returns early so that the message about the incomplete page is not replaced by a single
  // photo's reason below.
  if (!complete) {
    RefuseIncomplete(host, outcome);
    return outcome;
  }
  // Counts refusals from both stages: missing pictures and name clashes found while planning, and
  // photos no decoder read while applying.
  if (outcome.Count(FileOutcome::Result::Refused) > 0) {
    outcome.kind = Outcome::Kind::Refused;
    // The last refusal's reason, as the message of the whole replacement.
    for (const FileOutcome& file : outcome.files)
      if (file.result == FileOutcome::Result::Refused)
        outcome.message = file.reason;
  }
  return outcome;
}

Outcome ReplacePictures(EditSession& session, const std::vector<Replacement>& replacements, Prompter& prompter,
                        Progress& progress) {
  return ApplyReplacePictures(session, PlanReplacePictures(session, replacements, prompter), prompter, progress);
}

// Finds all names before it touches the page, so one unknown name refuses the whole removal and
// nothing is taken out.
Outcome RemovePictures(EditSession& session, const std::vector<std::string>& pageNames, Progress& progress,
                       Layout layout) {
  if (!session.Active())
    return Outcome::Failed("no page to remove pictures from");
  // A set, so a picture named twice, or once with and once without the thumbnail prefix, is
  // removed once.
  std::set<std::string> names;
  Outcome outcome;
  for (const std::string& wanted : pageNames) {
    if (std::optional<std::string> slot = FindUserPicture(session.Host(), wanted))
      names.insert(*slot);
    else
      return Outcome::Refused("no picture " + wanted + " on the page");
  }
  progress.Start(2 * static_cast<int>(names.size()), "Removing");
  session.Run([&](page::JHtmlPage& page, const fs::path&) {
    page.RemoveImages(nullptr, names);
    if (layout == Layout::Now)
      LayOut(page);
  });
  progress.End();
  return outcome;
}

bool AskRemovePicture(const std::string& name, Prompter& prompter) {
  return prompter.Ask("Remove the picture " + name + " from the page?", AskButtons::YesNo) == Answer::Yes;
}

// The path is followed only inside the step, on the model as it is then. If it leads to no node,
// nothing is removed and the outcome is Refused.
Outcome RemovePicturesUnder(EditSession& session, const page::ElementPath& element) {
  if (!session.Active())
    return Outcome::Failed("no page to remove pictures from");
  bool found = false;
  session.Run([&](page::JHtmlPage& page, const fs::path&) {
    if (const page::Node* node = page::ElementAtPath(page.Doc(), element)) {
      found = true;
      page.RemoveImagesUnder(*node);
    }
  });
  return found ? Outcome::Done() : Outcome::Refused("the element is no longer on the page");
}

// Both names must be on the page before anything moves. If both are missing, the message names the
// first.
Outcome SwapPictures(EditSession& session, const std::string& first, const std::string& second, bool scroll,
                     Layout layout) {
  if (!session.Active())
    return Outcome::Failed("no page to re-order");
  std::optional<std::string> a = FindUserPicture(session.Host(), first);
  std::optional<std::string> b = FindUserPicture(session.Host(), second);
  if (!a || !b)
    return Outcome::Refused("no picture " + (a ? second : first) + " on the page");
  bool swapped = false;
  session.Run([&](page::JHtmlPage& page, const fs::path&) {
    swapped = page.SwapImages(*a, *b, scroll);
    if (layout == Layout::Now)
      LayOut(page);
  });
  return swapped ? Outcome::Done() : Outcome::Failed("the pictures could not be swapped");
}

// Needs no check of its own for an active session, as EditSession::Run returns false without one.
Outcome FinishLayout(EditSession& session) {
  if (!session.Run([](page::JHtmlPage& page, const fs::path&) { LayOut(page); }))
    return Outcome::Failed("no page to lay out");
  return Outcome::Done();
}

namespace {

// One tab of the modify-images dialog: tells whether a record's value differs from the
// new one, and if so gives the record the new one.
struct ModifyBatch {
  // Shown as the progress title while the batch runs; the first batch's title also serves as the
  // plan's.
  std::string title;
  bool changesSize = false;
  // With thumbnails the enlarged picture takes the setting too (all but the size).
  bool followsToLarge = true;
  // Returns true when it altered the record. Planning calls it on its own copies and applying on
  // the manager's, and both must come to the same result for the copies rendered ahead to fit.
  std::function<bool(ImageRecord&)> change;
};

// Gives one batch for each value that is set, in a fixed order: size, quality, rotation,
// brightness. Planning and applying both rely on that order. The alternative text has no batch,
// since no copy depends on it; ApplyModifyStep sets it directly.
std::vector<ModifyBatch> BatchesFor(const PictureChanges& changes) {
  std::vector<ModifyBatch> batches;
  if (changes.sizePercent) {
    float factor = static_cast<float>(*changes.sizePercent) * 0.01f;
    batches.push_back({"Sizing", true, false, [factor](ImageRecord& record) {
                         const float current = record.sizeFactor;
                         // 150 percent gives the factor 1.5; the ratio to the current factor is
                         // compared with a small tolerance, since the product with 0.01f is
                         // rounded. Two zeros need their own test: 0 / 0 is not a number and would
                         // never count as the same.
                         bool same = (current == 0 && factor == 0) || std::fabs(current / factor - 1.0f) < 1e-6f;
                         if (!same)
                           record.sizeFactor = factor;
                         return !same;
                       }});
  }
  // Makes the change function for a plain field: it compares exactly and writes only a different
  // value.
  auto field = [](auto member, auto value) {
    return [member, value](ImageRecord& record) {
      if (record.*member == value)
        return false;
      record.*member = value;
      return true;
    };
  };
  if (changes.quality)
    batches.push_back({"Compressing", false, true, field(&ImageRecord::quality, *changes.quality)});
  if (changes.rotation)
    batches.push_back({"Rotating", true, true, field(&ImageRecord::rotation, *changes.rotation)});
  if (changes.brightness)
    batches.push_back({"Adjusting", false, true, field(&ImageRecord::brightness, *changes.brightness)});
  return batches;
}

// Walks the changes as they will be applied, batch by batch, picture by picture: `visit`
// hears of each picture (and each enlarged picture that follows it) with the index of
// its batch. The large picture of a thumbnail follows only when `paired`.
void ForEachModified(const std::vector<ModifyBatch>& batches, const std::vector<std::string>& pictures, bool paired,
                     const std::function<void(std::size_t batch, const std::string& name, bool large)>& visit) {
  // For "bfth_a.jpg" with paired set, a size and a quality change give three visits: size on
  // "bfth_a.jpg", quality on "bfth_a.jpg", then quality on "a.jpg" as the large picture.
  for (std::size_t batch = 0; batch < batches.size(); ++batch)
    for (const std::string& name : pictures) {
      visit(batch, name, false);
      if (paired && batches[batch].followsToLarge && HasThumbnailPrefix(name))
        visit(batch, WithoutThumbnailPrefix(name), true);
    }
}

// Active is tested before Host, which throws when there is no page view.
bool Paired(EditSession& session, EnlargedFollows enlarged) {
  return enlarged == EnlargedFollows::Yes && session.Active() && session.Host().IsThumbnailMode();
}

} // namespace

// Works on copies of the records; the image manager's own stay as they are until ApplyModifyStep
// stores the new values. The plan can therefore be given up with DropModifyPlan.
ModifyPlan PlanModifyPictures(EditSession& session, std::vector<ModifyStep> steps) {
  ModifyPlan plan;
  plan.steps = std::move(steps);
  if (!session.Active())
    return plan;
  JImageManager& images = session.Doc().Images();
  plan.folder = session.ImageFolder().string();
  // The records as each batch of each step leaves them, so every write renders ahead.
  std::map<std::string, ImageRecord> changed;
  for (const ModifyStep& step : plan.steps) {
    const std::vector<ModifyBatch> batches = BatchesFor(step.changes);
    if (!batches.empty())
      plan.title = batches.front().title;
    ForEachModified(batches, step.pictures, Paired(session, step.enlarged),
                    [&](std::size_t batch, const std::string& name, bool) {
                      // The copy is taken from the manager the first time a name comes up. Later
                      // batches and steps go on from it, so each render is prepared with all
                      // values set up to that point.
                      auto record = changed.find(name);
                      if (record == changed.end()) {
                        const ImageRecord* current = images.Find(name);
                        if (!current)
                          return;
                        record = changed.emplace(name, *current).first;
                      }
                      // A picture that has the value already is not rendered again.
                      if (!batches[batch].change(record->second))
                        return;
                      images.PrepareRegenerate(name, plan.folder, record->second);
                      // Counts renders, not pictures: a new quality and a new rotation for one
                      // picture make two renders but a single entry in `rendering`.
                      ++plan.renders;
                      if (std::find(plan.rendering.begin(), plan.rendering.end(), name) == plan.rendering.end())
                        plan.rendering.push_back(name);
                    });
  }
  return plan;
}

// Drops older steps that the newer one overrides entirely: the same pictures in the same order,
// and no value set that the newer leaves unset. Quality 80 followed by quality 60 leaves only the
// second; quality with rotation followed by quality alone keeps both, or the rotation would be
// lost.
std::vector<ModifyStep> WithNewerStep(std::vector<ModifyStep> steps, ModifyStep newer) {
  const PictureChanges& n = newer.changes;
  std::erase_if(steps, [&](const ModifyStep& older) {
    const PictureChanges& o = older.changes;
    return older.pictures == newer.pictures && (!o.sizePercent || n.sizePercent) && (!o.quality || n.quality) &&
           (!o.rotation || n.rotation) && (!o.brightness || n.brightness) && (!o.altText || n.altText);
  });
  steps.push_back(std::move(newer));
  return steps;
}

// For a plan that will not be applied: gives up the copies prepared for it, in the folder they
// were planned for.
void DropModifyPlan(EditSession& session, const ModifyPlan& plan) {
  session.Doc().Images().DropPrepared(plan.rendering, plan.folder);
}

namespace {

// One step of a modification, as ModifyPictures does it; refusals and failed writes go into `outcome`.
void ApplyModifyStep(EditSession& session, const ModifyStep& step, Progress& progress,
                     const std::function<void(const std::string&)>& changed, Outcome& outcome) {
  JImageManager& images = session.Doc().Images();
  const std::vector<std::string>& pictures = step.pictures;
  const std::string folder = session.ImageFolder().string();
  // Stores the batch's value in the record and writes the copy again; false when it had it.
  auto modify = [&](const ModifyBatch& batch, const std::string& name) {
    const ImageRecord* current = images.Find(name);
    if (!current)
      return false;
    ImageRecord record = *current;
    if (!batch.change(record))
      return false;
    // The record must be stored first, as Regenerate is given only the name and the folder. A
    // failed write is noted in the outcome, yet the picture still counts as changed, because its
    // record is.
    images.SetRecord(name, std::move(record));
    if (!images.Regenerate(name, folder))
      outcome.files.push_back({name, FileOutcome::Result::Refused, WithoutThumbnailPrefix(name),
                               "the copy could not be written"});
    return true;
  };
  const std::vector<ModifyBatch> batches = BatchesFor(step.changes);
  const bool paired = Paired(session, step.enlarged);
  session.Run([&](page::JHtmlPage& page, const fs::path& imageFolder) {
    if (step.changes.altText)
      for (const std::string& name : pictures)
        if (page.SetAltText(name, *step.changes.altText, imageFolder) && changed)
          changed(name);
    std::optional<std::string> first; // the first picture changed, which the page then shows
    std::optional<std::size_t> running;
    bool any = false;
    // Closes a batch once for all its pictures instead of after each. The page is touched only if
    // one of its own pictures changed, but the progress is ended in any case, to match its Start.
    auto endBatch = [&] {
      const ModifyBatch& batch = batches[*running];
      if (any && batch.changesSize)
        page.ApplyImageSizes();
      if (any)
        page.Relink();
      if (any && batch.changesSize)
        page.LayoutPass(page::LayoutPassMode::ResetDesignedSizes);
      progress.End();
    };
    ForEachModified(batches, pictures, paired, [&](std::size_t index, const std::string& name, bool large) {
      const ModifyBatch& batch = batches[index];
      // Enlarged pictures count as steps of their own: 4 thumbnails with paired set make 8 steps
      // for quality, but 4 for the size, which they do not follow.
      const int total = static_cast<int>(pictures.size()) * (paired && batch.followsToLarge ? 2 : 1);
      // `running` is empty at the first visit and so differs from any index, which starts the
      // first batch. Each later change of index closes the batch before it.
      if (running != index) {
        if (running)
          endBatch();
        running = index;
        any = false;
        progress.Start(total, batch.title);
      }
      progress.StepItem(total, batch.title, name);
      if (!modify(batch, name))
        return;
      if (large) {
        // Its enlarged page offers the 2x copy as the copy now has it (or not).
        page.WriteEnlargedPage(name, session.ImageFolder());
        return;
      }
      any = true;
      if (!first)
        first = name;
      if (changed)
        changed(name);
    });
    // No visit closes the last batch, so it is done here. With only an alternative text, or no
    // pictures, no batch ever started and endBatch would read an empty optional.
    if (running)
      endBatch();
    if (first)
      page.ScrollToImage(*first, pictures.size() == 1);
  });
}

} // namespace

// Checks the pictures of all steps before the first change, so an unknown name in a later step
// cannot leave the earlier ones half done.
Outcome ApplyModifyPictures(EditSession& session, const ModifyPlan& plan, Progress& progress,
                            const std::function<void(const std::string&)>& changed) {
  if (!session.Active())
    return Outcome::Failed("no page to change pictures on");
  JImageManager& images = session.Doc().Images();
  for (const ModifyStep& step : plan.steps)
    for (const std::string& name : step.pictures)
      if (!images.Find(name))
        return Outcome::Refused("no picture " + name + " on the page");
  Outcome outcome;
  for (const ModifyStep& step : plan.steps)
    ApplyModifyStep(session, step, progress, changed, outcome);
  // ApplyModifyStep enters only copies that could not be written, so any entry at all means
  // failure.
  if (!outcome.files.empty()) {
    outcome.kind = Outcome::Kind::Failed;
    outcome.message = "a picture copy could not be written";
  }
  return outcome;
}

Outcome ModifyPictures(EditSession& session, const std::vector<std::string>& pictures, const PictureChanges& changes,
                       Progress& progress, EnlargedFollows enlarged,
                       const std::function<void(const std::string&)>& changed) {
  return ApplyModifyPictures(session, PlanModifyPictures(session, {{pictures, changes, enlarged}}), progress, changed);
}

// A page already in the wanted mode is left alone and not marked as changed; the outcome is Done
// all the same.
Outcome SetThumbnails(EditSession& session, bool on) {
  if (!session.Active())
    return Outcome::Failed("no page to change");
  session.Run([on](page::JHtmlPage& page, const fs::path& folder) {
    if (page.IsThumbnailMode() == on)
      return;
    if (on)
      page.ThumbnailsOn(folder);
    else
      page.ThumbnailsOff();
    page.SetDirty(true);
  });
  return Outcome::Done();
}

// The setting is stored before any copy is written again, because Regenerate is not told `on`.
// Without an active session that is all there is to do, and it counts as Done.
Outcome SetHiDpiCopies(EditSession& session, const JSettings& settings, bool on, Progress& progress) {
  if (!settings.SetHiDpiCopies(on))
    return Outcome::Failed("the setting could not be stored");
  if (!session.Active())
    return Outcome::Done();
  JImageManager& images = session.Doc().Images();
  const std::string folder = session.ImageFolder().string();
  Outcome outcome;
  session.Run([&](page::JHtmlPage& page, const fs::path&) {
    const bool thumbnails = page.IsThumbnailMode();
    const std::vector<std::string> slots = SlotNames(session.Host());
    const int total = static_cast<int>(slots.size());
    progress.Start(total, "Processing");
    for (const std::string& slot : slots) {
      progress.StepItem(total, "Processing", WithoutThumbnailPrefix(slot));
      // In thumbnail mode the slot shows the thumbnail; its enlarged page shows the large copy.
      std::vector<std::string> names{slot};
      if (thumbnails && HasThumbnailPrefix(slot))
        names.push_back(WithoutThumbnailPrefix(slot));
      // A name without a record is passed over and is not a failure. One failed copy does not stop
      // the others.
      for (const std::string& name : names)
        if (images.Find(name) && !images.Regenerate(name, folder))
          outcome.files.push_back({name, FileOutcome::Result::Refused, WithoutThumbnailPrefix(name),
                                   "the copy could not be written"});
      // Written after both copies of the slot, so that the enlarged page matches them.
      if (thumbnails)
        page.WriteEnlargedPage(WithoutThumbnailPrefix(slot), session.ImageFolder());
    }
    progress.End();
    page.Relink();
  });
  if (!outcome.files.empty()) {
    outcome.kind = Outcome::Kind::Failed;
    outcome.message = "a picture copy could not be written";
  }
  return outcome;
}

} // namespace brimfold
