#include "PageCommands.h"

#include "PageSession.h"
#include "TerminalText.h"

#include "document/DroppedPictures.h"
#include "document/EditSession.h"
#include "document/PageOperations.h"

#include "base/AsciiCase.h"
#include "base/Paths.h"
#include "images/ImageDecoder.h"
#include "images/ImageRecord.h"
#include "page/DownloadEstimate.h"
#include "page/PageFormat.h"
#include "tools/DictionaryList.h"
#include "tools/PageSpellCheck.h"
#include "tools/SpellingSetup.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <ostream>
#include <functional>
#include <map>
#include <set>

namespace brimfold::cli {
namespace {
namespace fs = std::filesystem;

// The pictures of a folder given as a photo, as absolute paths.
std::vector<std::string> PicturesIn(const fs::path& folder) {
  std::vector<std::string> paths;
  for (const fs::path& picture : PicturesInFolder(folder))
    paths.push_back(PlainAbsolute(picture));
  return paths;
}

// The pictures as absolute paths (their records keep them as the sources); every
// one must be readable before anything is changed. A folder stands for its pictures.
std::optional<std::vector<std::string>> CheckPictures(CliContext& context, const std::vector<std::string>& photos) {
  std::vector<std::string> paths;
  for (const std::string& photo : photos) {
    std::error_code error;
    if (fs::is_directory(photo, error)) {
      std::vector<std::string> inside = PicturesIn(photo);
      if (inside.empty()) {
        Fail(context, "no pictures in the folder " + photo);
        return std::nullopt;
      }
      paths.insert(paths.end(), inside.begin(), inside.end());
      continue;
    }
    if (!fs::is_regular_file(photo, error)) {
      Fail(context, "cannot read the picture " + photo);
      return std::nullopt;
    }
    paths.push_back(PlainAbsolute(photo));
  }
  return paths;
}

// A page is an .htm or .html file: anything else would take the sidecar and picture
// folder of the page beside it that has the same stem.
bool IsPageName(const fs::path& path) {
  const std::string extension = ToLowerAscii(path.extension().string());
  return extension == ".htm" || extension == ".html";
}

// An existing path wins over a template of the same name in the template folder. The joined path
// is not checked here, and an existing folder is accepted as well, so the caller must test for a
// regular file.
fs::path ResolveTemplate(CliContext& context, const std::string& name) {
  if (fs::exists(name))
    return name;
  return fs::path(context.settings.GetTemplateDirectory()) / name;
}

// Opens PAGE (the first operand); false after the program's message.
bool OpenPage(CliContext& context, PageSession& session, const ParsedArgs& args) {
  std::error_code error;
  if (fs::is_directory(args.Operands().at(0), error)) {
    Fail(context, args.Operands().at(0) + " is a folder, not a page");
    return false;
  }
  return session.Open(args.Operands().at(0));
}

// Opens PAGE to change it: a template in the program's template folder is never
// saved over (the document keeps it untitled), so it is refused at once.
bool OpenPageToChange(CliContext& context, PageSession& session, const ParsedArgs& args) {
  if (!session.LockPage(args.Operands().at(0)) || !OpenPage(context, session, args))
    return false;
  if (session.Doc().PathName().empty()) {
    Fail(context, args.Operands().at(0) + " is a template; make a page from it with `new` or `save-as` first");
    return false;
  }
  // The tool has no Save As dialog to offer instead: a page it may not write is refused before any change.
  if (std::optional<std::string> refusal = session.Doc().SaveRefusal(session.Doc().PathName())) {
    Fail(context, *refusal);
    return false;
  }
  return true;
}

// Finds every named user picture on the page; false after a message naming the missing one.
bool FindAll(CliContext& context, PageHost& host, const std::vector<std::string>& names,
             std::vector<std::string>& found) {
  // Slots are appended in the order of the names, so with an empty list on entry found[i] belongs
  // to names[i]; SwapPictures and ReplacePicture rely on that. Callers run this before they start
  // an edit, so one missing name stops the command with nothing changed.
  for (const std::string& name : names) {
    std::optional<std::string> slot = FindUserPicture(host, name);
    if (!slot) {
      Fail(context, "no picture " + name + " on the page");
      return false;
    }
    found.push_back(*slot);
  }
  return true;
}

// Reports an operation's outcome; true when it is done.
bool Report(CliContext& context, const Outcome& outcome) {
  // An outcome that is ok prints nothing here, even if some of its files were refused; callers
  // count those themselves.
  if (outcome.ok())
    return true;
  // A message the prompter has shown already is not repeated.
  bool shown = outcome.told || (outcome.kind == Outcome::Kind::Refused && !outcome.files.empty());
  // A refusal that lists files counts as shown, while one without files still has its message
  // printed, unless it is marked as told. The result is false in both cases.
  if (!shown)
    Fail(context, outcome.message);
  return false;
}

// Reports a save's outcome; a failed one is followed by what to do from the command
// line, where the program's message speaks of a window's Save As.
bool ReportSave(CliContext& context, const Outcome& saved, std::string_view whatToDo) {
  if (Report(context, saved))
    return true;
  if (saved.kind == Outcome::Kind::Failed)
    Fail(context, whatToDo);
  return false;
}

// Runs one picture operation in an edit session on the page, then saves the page.
int EditAndSave(CliContext& context, PageSession& session, const std::function<Outcome(EditSession&)>& operation) {
  // One command: the photos' identities are read once for the edit and the save.
  JImageManager::SourceBatch sources(session.Doc().Images());
  EditSession edit(session.Doc());
  if (!edit.Active())
    return Fail(context, "the page could not be copied to make the change");
  Outcome outcome = operation(edit);
  if (!Report(context, outcome))
    return kFailed;
  if (!edit.Commit())
    return Fail(context, "the page is as it was: the change could not be written to its working copy");
  // Pictures refused (their messages shown) leave the others changed and saved, and the command failed.
  bool saved = ReportSave(context, session.Save(),
                          "the page is as it was; to make the change, save a copy where it can be written "
                          "(brimfold-cli save-as PAGE NEW) and run the command on the copy");
  return saved && outcome.Count(FileOutcome::Result::Refused) == 0 ? kDone : kFailed;
}

} // namespace

int NewPage(CliContext& context, const ParsedArgs& args) {
  std::optional<std::string> output = args.Value("-o");
  if (!output)
    throw UsageError("-o PAGE is required");
  if (fs::is_directory(*output))
    return Fail(context, *output + " is a folder, not a page");
  if (!IsPageName(*output))
    return Fail(context, *output + " is no page name: a page ends in .htm or .html");
  if (fs::exists(*output) && !args.Has("--force"))
    return Fail(context, *output + " exists; --force replaces it");
  std::optional<std::vector<std::string>> checked = CheckPictures(context, args.Operands());
  if (!checked)
    return kFailed;
  const std::vector<std::string>& photos = *checked;
  std::optional<fs::path> templatePath;
  if (std::optional<std::string> name = args.Value("--template")) {
    templatePath = ResolveTemplate(context, *name);
    if (!fs::is_regular_file(*templatePath))
      return Fail(context, "no template " + *name + " (neither a file nor in " +
                               context.settings.GetTemplateDirectory() + ")");
  }
  PageSession session(context);
  if (!session.LockPage(*output) || !session.OpenTemplate(templatePath))
    return kFailed;
  // Pictures no decoder reads are left out: the page is made with the others, and the command fails.
  bool refused = false;
  {
    EditSession edit(session.Doc());
    if (!edit.Active())
      return Fail(context, "the template could not be copied to make the page");
    // Thumbnails first: the photos are then placed as thumbnails at once instead of
    // being written twice.
    if (args.Has("--thumbnails") && !Report(context, SetThumbnails(edit, true)))
      return kFailed;
    if (!photos.empty()) {
      Outcome added = brimfold::AddPictures(edit, photos, AskDuplicateWith(context.prompter), context.prompter,
                                            context.progress);
      if (!Report(context, added))
        return kFailed;
      refused = added.Count(FileOutcome::Result::Refused) > 0;
    }
    // A template without slots of its own gets its blocks only now: they take the thumbnails too.
    if (args.Has("--thumbnails") && !edit.Host().IsThumbnailMode() && !Report(context, SetThumbnails(edit, true)))
      return kFailed;
    if (!edit.Commit())
      return Fail(context, "no page was made: the template's working copy could not take the pictures");
  }
  bool saved = ReportSave(context, session.SaveTo(*output), "no page was made; give -o a page where it can be written");
  return saved && !refused ? kDone : kFailed;
}

// The first operand is the page and the rest are photos. They are checked before the page is
// locked, so a wrong photo name does not make the command wait for a lock.
int AddPictures(CliContext& context, const ParsedArgs& args) {
  std::optional<std::vector<std::string>> checked =
      CheckPictures(context, {args.Operands().begin() + 1, args.Operands().end()});
  if (!checked)
    return kFailed;
  PageSession session(context);
  if (!OpenPageToChange(context, session, args))
    return kFailed;
  // The qualified name picks the document operation, not this command of the same name. Capturing
  // by reference is fine because EditAndSave calls the function before it returns.
  return EditAndSave(context, session, [&](EditSession& edit) {
    return brimfold::AddPictures(edit, *checked, AskDuplicateWith(context.prompter), context.prompter,
                                 context.progress);
  });
}

int RemovePictures(CliContext& context, const ParsedArgs& args) {
  PageSession session(context);
  if (!OpenPageToChange(context, session, args))
    return kFailed;
  std::vector<std::string> found;
  // All names are resolved up front, so a misspelt last name does not leave the earlier pictures
  // removed.
  if (!FindAll(context, session.Host(), {args.Operands().begin() + 1, args.Operands().end()}, found))
    return kFailed;
  return EditAndSave(context, session,
                     [&](EditSession& edit) { return brimfold::RemovePictures(edit, found, context.progress); });
}

// Operands are the page, the name of the picture on it and the new photo. The photo is checked
// first since that needs no open page.
int ReplacePicture(CliContext& context, const ParsedArgs& args) {
  std::optional<std::vector<std::string>> checked = CheckPictures(context, {args.Operands().at(2)});
  if (!checked)
    return kFailed;
  PageSession session(context);
  if (!OpenPageToChange(context, session, args))
    return kFailed;
  std::vector<std::string> found;
  if (!FindAll(context, session.Host(), {args.Operands().at(1)}, found))
    return kFailed;
  // Both lists hold exactly one entry here, because a failed check or search has already returned.
  return EditAndSave(context, session, [&](EditSession& edit) {
    return ReplacePictures(edit, {Replacement{found.front(), checked->front()}}, context.prompter, context.progress);
  });
}

int SwapPictures(CliContext& context, const ParsedArgs& args) {
  PageSession session(context);
  if (!OpenPageToChange(context, session, args))
    return kFailed;
  std::vector<std::string> found;
  if (!FindAll(context, session.Host(), {args.Operands().at(1), args.Operands().at(2)}, found))
    return kFailed;
  // The two slots are in operand order, as FindAll appended them.
  return EditAndSave(context, session,
                     [&](EditSession& edit) { return brimfold::SwapPictures(edit, found[0], found[1], false); });
}

int ModifyPictures(CliContext& context, const ParsedArgs& args) {
  PictureChanges changes;
  changes.sizePercent = args.IntValue("--size", 1, 100);
  if (std::optional<int> quality = args.IntValue("--quality", 1, 100))
    changes.quality = static_cast<std::uint32_t>(*quality);
  changes.brightness = args.IntValue("--brightness", -100, 100);
  if (std::optional<std::string> where = args.Value("--rotate")) {
    static const std::map<std::string, std::int32_t> kTurns{{"top", -1}, {"right", 90}, {"bottom", 180}, {"left", 270}};
    auto turn = kTurns.find(ToLowerAscii(*where));
    if (turn == kTurns.end())
      throw UsageError("--rotate wants top, right, bottom or left, not \"" + *where + "\"");
    changes.rotation = turn->second;
  }
  changes.altText = args.Value("--alt");
  if (changes.Empty())
    throw UsageError("give at least one of --size, --quality, --rotate, --brightness, --alt");

  PageSession session(context);
  if (!OpenPageToChange(context, session, args))
    return kFailed;
  std::vector<std::string> names;
  if (!FindAll(context, session.Host(), {args.Operands().begin() + 1, args.Operands().end()}, names))
    return kFailed;
  return EditAndSave(context, session, [&](EditSession& edit) {
    return brimfold::ModifyPictures(edit, names, changes, context.progress);
  });
}

int ThumbnailsOnCommand(CliContext& context, const ParsedArgs& args) {
  PageSession session(context);
  if (!OpenPageToChange(context, session, args))
    return kFailed;
  // A page already in thumbnail mode is a success and its file is not rewritten. The checks in
  // OpenPageToChange come first, so a template or a page that may not be written fails even then.
  if (session.Page().IsThumbnailMode())
    return kDone;
  return EditAndSave(context, session, [](EditSession& edit) { return SetThumbnails(edit, true); });
}

int ThumbnailsOffCommand(CliContext& context, const ParsedArgs& args) {
  PageSession session(context);
  if (!OpenPageToChange(context, session, args))
    return kFailed;
  // The mirror case: with thumbnails already off there is nothing to edit or save.
  if (!session.Page().IsThumbnailMode())
    return kDone;
  return EditAndSave(context, session, [](EditSession& edit) { return SetThumbnails(edit, false); });
}

int SaveAsCommand(CliContext& context, const ParsedArgs& args) {
  PageSession session(context);
  if (!OpenPage(context, session, args))
    return kFailed;
  if (!ReportSave(context, session.SaveAs(args.Operands().at(1)), "give save-as a NEW page where it can be written"))
    return kFailed;
  context.out << TerminalSafe(session.PagePath()) << '\n';
  return kDone;
}

int ListImages(CliContext& context, const ParsedArgs& args) {
  PageSession session(context);
  if (!OpenPage(context, session, args))
    return kFailed;
  page::JHtmlPage& page = session.Page();
  fs::path pageFolder = fs::path(session.PagePath()).parent_path();
  for (page::Node* img : page.Doc().ElementsByTag("img")) {
    bool user = page::HasBFIDContaining(*img, "UI");
    if (!user && !page::HasBFIDContaining(*img, "PH"))
      continue;
    std::string src = DecodeAddress(img->GetAttribute("src").value_or(""));
    std::string name = FileNameOf(src);
    fs::path copy = fs::path(src).is_absolute() ? fs::path(src) : pageFolder / src;
    copy = copy.lexically_normal();
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    session.Images().GetImageSize(copy.string(), width, height);
    std::error_code error;
    std::uintmax_t bytes = fs::file_size(copy, error);
    context.out << TerminalSafe(name) << '\t' << width << 'x' << height << '\t' << (error ? 0 : bytes) << '\t'
                << (user ? "UI" : "PH") << '\n';
  }
  return kDone;
}

int EstimateCommand(CliContext& context, const ParsedArgs& args) {
  PageSession session(context);
  if (!OpenPage(context, session, args))
    return kFailed;
  std::vector<std::string> files;
  // What the page loads at once: its pictures and backgrounds, not the enlarged pages.
  session.Page().CollectImageFiles(page::ImageSelection::Every, files);
  files.push_back(session.PagePath());
  page::DownloadEstimate estimate = page::EstimateDownloadTime(files, session.PagePath());
  context.out << "28k Modem: " << estimate.modem28k << "\n56k Modem: " << estimate.modem56k
              << "\nCable/DSL: " << estimate.cable << '\n';
  return kDone;
}

namespace {
// The command-line tool keeps no spelling options of its own: the checker's defaults hold.
class NoProfile : public tools::ProfileStore {
public:
  // No value for any key, whatever is asked for.
  std::optional<int> ReadInt(std::string_view, std::string_view) const override { return std::nullopt; }
  // The value is dropped, so nothing from a check outlasts the run.
  bool WriteInt(std::string_view, std::string_view, int) override { return false; }
};
} // namespace

int SpellCommand(CliContext& context, const ParsedArgs& args) {
  PageSession session(context);
  if (!OpenPage(context, session, args))
    return kFailed;
  tools::SpellChecker checker;
  NoProfile profile;
  std::optional<tools::DictionaryList> list = tools::SetUpSpelling(context.settings, checker, profile, context.prompter);
  if (std::optional<std::string> wanted = args.Value("--dictionary")) {
    const tools::DictEntry* entry = nullptr;
    if (list)
      for (const tools::DictEntry& candidate : list->entries)
        if (candidate.name == *wanted)
          entry = &candidate;
    // Chosen for this check only: the stored default stays.
    if (!entry || !checker.SetMainDictionary(entry->path))
      return Fail(context, "no usable dictionary called \"" + *wanted + "\"");
  }
  if (!checker.HasMainDictionary())
    return Fail(context, "no dictionary to check with");
  tools::PageSpellCheck check(session.Page().Doc(), checker);
  std::size_t problems = 0;
  std::string done = tools::RunPageSpellCheck(check, [&](tools::SpellChecker& spelling) {
    ++problems;
    context.out << tools::ProblemLabel(*spelling.Problem()) << ' ' << TerminalSafe(spelling.ProblemWord()) << '\n';
    return std::pair{tools::SpellAnswer::Ignore, std::string()};
  });
  context.prompter.Message(done, MessageIcon::Information);
  return problems == 0 ? kDone : kFailed;
}

} // namespace brimfold::cli
