#include "PageCommands.h"

#include "PageSession.h"

#include "base/AsciiCase.h"
#include "base/Paths.h"
#include "images/ImageRecord.h"
#include "page/DownloadEstimate.h"
#include "page/PageFormat.h"
#include "tools/DictionaryList.h"
#include "tools/PageSpellCheck.h"
#include "tools/SpellingSetup.h"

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

// The pictures as absolute paths (their records keep them as the sources); every
// one must be readable before anything is changed.
std::optional<std::vector<std::string>> CheckPictures(CliContext& context, const std::vector<std::string>& photos) {
  std::vector<std::string> paths;
  for (const std::string& photo : photos) {
    std::error_code error;
    if (!fs::is_regular_file(photo, error)) {
      Fail(context, "cannot read the picture " + photo);
      return std::nullopt;
    }
    paths.push_back(PlainAbsolute(photo));
  }
  return paths;
}

std::string SizeAndDate(const std::string& path) {
  std::error_code error;
  std::uintmax_t size = fs::file_size(path, error);
  std::string text = error ? std::string("?") : std::to_string((size + 1023) / 1024) + " KB";
  auto modified = fs::last_write_time(path, error);
  if (!error) {
    auto system = std::chrono::file_clock::to_sys(modified);
    std::time_t seconds = std::chrono::system_clock::to_time_t(system);
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &local);
    text += std::string("   ") + buffer;
  }
  return text;
}

// The file names of the page's image slots ("UI" and "PH") in page order.
std::vector<std::string> SlotNames(const page::JHtmlPage& page, bool userOnly) {
  std::vector<std::string> files;
  page.CollectImageFiles(userOnly ? page::ImageSelection::UserOnly : page::ImageSelection::UserAndPlaceholders,
                         files);
  std::vector<std::string> names;
  for (const std::string& file : files)
    names.push_back(FileNameOf(file));
  return names;
}

// The page name of a user picture as the user wrote it: found ignoring case, and in
// thumbnail mode also by the full picture's name.
std::optional<std::string> FindUserImage(page::JHtmlPage& page, const std::string& name) {
  std::string wanted = name;
  std::string thumbnail = std::string(kThumbnailPrefix) + name;
  for (const std::string& slot : SlotNames(page, true))
    if (EqualsIgnoringCase(slot, wanted) || (page.IsThumbnailMode() && EqualsIgnoringCase(slot, thumbnail)))
      return slot;
  return std::nullopt;
}

bool FindAll(CliContext& context, page::JHtmlPage& page, const std::vector<std::string>& names,
             std::vector<std::string>& found) {
  for (const std::string& name : names) {
    std::optional<std::string> slot = FindUserImage(page, name);
    if (!slot) {
      Fail(context, "no picture " + name + " on the page");
      return false;
    }
    found.push_back(*slot);
  }
  return true;
}

// Shows why each refused picture was not placed; false when there was one.
bool ReportRefused(CliContext& context, const std::vector<RefusedPicture>& refused) {
  for (const RefusedPicture& picture : refused)
    context.prompter.Message(RefusalMessage(picture), MessageIcon::Error);
  return refused.empty();
}

// The add-images dialog's Add: new pictures fill the placeholders and then grow the
// page; a picture whose name is on the page already replaces it when the answer is Yes.
// Pictures no decoder reads are left out and listed in `refused`.
bool AddToPage(CliContext& context, PageSession& session, page::JHtmlPage& page, const fs::path& folder,
               const std::vector<std::string>& photos, std::vector<RefusedPicture>& refused) {
  if (!page.PrepareForImages())
    return false;
  Progress& progress = context.progress;
  bool thumbnails = page.IsThumbnailMode();
  std::vector<std::string> onPage = SlotNames(page, true);
  auto findOnPage = [&](const std::string& name) -> std::optional<std::string> {
    std::string full = thumbnails ? std::string(kThumbnailPrefix) + name : name;
    for (const std::string& slot : onPage)
      if (EqualsIgnoringCase(slot, full))
        return slot;
    return std::nullopt;
  };

  // The copies for the placeholders are rendered ahead; the block growth renders its own.
  std::size_t placeholders = SlotNames(page, false).size() - onPage.size();
  std::vector<std::string> ahead(photos.begin(),
                                 photos.begin() + static_cast<std::ptrdiff_t>(std::min(placeholders, photos.size())));
  session.Images().PrepareImages(ahead, folder.string(), thumbnails);

  progress.Start(static_cast<int>(photos.size()), "Adding");
  bool markerUsed = false;
  std::vector<std::string> collected;
  for (const std::string& photo : photos) {
    std::string name = NormalizeImageName(FileNameOf(photo));
    if (std::optional<std::string> existing = findOnPage(name)) {
      const ImageRecord* record = session.Images().Find(*existing);
      std::string existingPath = record ? record->sourcePath : (folder / *existing).string();
      if (context.prompter.Ask("Duplicate file names encountered\nReplace file : " + existingPath + "   " +
                                     SizeAndDate(existingPath) + "\nWITH " + photo + "   " + SizeAndDate(photo) +
                                     "?",
                                 AskButtons::YesNo) != Answer::Yes)
        continue;
      progress.StepItem(static_cast<int>(photos.size()), "Adding", name);
      page.ReplaceImageByName(*existing, photo, thumbnails, folder, false);
      continue;
    }
    onPage.push_back(thumbnails ? std::string(kThumbnailPrefix) + name : name);
    if (markerUsed) {
      collected.push_back(photo);
      continue;
    }
    progress.StepItem(static_cast<int>(photos.size()), "Adding", name);
    std::string path = photo;
    if (!page.InsertImage(path, thumbnails, folder, markerUsed))
      onPage.pop_back();
  }
  if (!collected.empty())
    page.InsertImagesAtMarker(collected, thumbnails, folder);
  page.ApplyImageSizes();
  page.LayoutPass(0);
  progress.End();
  refused = page.TakeRefusedPictures();
  return true;
}

fs::path ResolveTemplate(CliContext& context, const std::string& name) {
  if (fs::exists(name))
    return name;
  return fs::path(context.settings.GetTemplateDirectory()) / name;
}

// Opens PAGE (the first operand); false after the program's message.
bool OpenPage(PageSession& session, const ParsedArgs& args) { return session.Open(args.Operands().at(0)); }

// Opens PAGE to change it: a template in the program's template folder is never
// saved over (the document keeps it untitled), so it is refused at once.
bool OpenPageToChange(CliContext& context, PageSession& session, const ParsedArgs& args) {
  if (!session.LockPage(args.Operands().at(0)) || !session.Open(args.Operands().at(0)))
    return false;
  if (!session.Doc().PathName().empty())
    return true;
  Fail(context, args.Operands().at(0) + " is a template; make a page from it with `new` or `save-as` first");
  return false;
}

// The batches of the modify-images dialog over `names`, one setting at a time.
struct ModifyBatch {
  std::string title;
  bool changesSize = false;
  // Reads the current value, tells whether it differs, and stores the new one.
  std::function<bool(JImageManager&, const std::string&)> apply;
};

} // namespace

int NewPage(CliContext& context, const ParsedArgs& args) {
  std::optional<std::string> output = args.Value("-o");
  if (!output)
    throw UsageError("-o PAGE is required");
  if (fs::is_directory(*output))
    return Fail(context, *output + " is a folder, not a page");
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
  // Thumbnails first: the photos are then placed as thumbnails at once instead of
  // being written twice.
  if (args.Has("--thumbnails") && !session.Page().IsThumbnailMode() &&
      !session.Edit([](page::JHtmlPage& page, const fs::path& folder) {
        page.ThumbnailsOn(folder);
        return true;
      }))
    return kFailed;
  std::vector<RefusedPicture> refused;
  if (!photos.empty() && !session.Edit([&](page::JHtmlPage& page, const fs::path& folder) {
        return AddToPage(context, session, page, folder, photos, refused);
      }))
    return kFailed;
  bool saved = session.SaveTo(*output);
  return ReportRefused(context, refused) && saved ? kDone : kFailed;
}

int AddPictures(CliContext& context, const ParsedArgs& args) {
  std::optional<std::vector<std::string>> checked =
      CheckPictures(context, {args.Operands().begin() + 1, args.Operands().end()});
  if (!checked)
    return kFailed;
  const std::vector<std::string>& photos = *checked;
  PageSession session(context);
  if (!OpenPageToChange(context, session, args))
    return kFailed;
  std::vector<RefusedPicture> refused;
  if (!session.Edit([&](page::JHtmlPage& page, const fs::path& folder) {
        return AddToPage(context, session, page, folder, photos, refused);
      }))
    return kFailed;
  bool saved = session.Save();
  return ReportRefused(context, refused) && saved ? kDone : kFailed;
}

int RemovePictures(CliContext& context, const ParsedArgs& args) {
  PageSession session(context);
  if (!OpenPageToChange(context, session, args))
    return kFailed;
  std::vector<std::string> found;
  if (!FindAll(context, session.Page(), {args.Operands().begin() + 1, args.Operands().end()}, found))
    return kFailed;
  std::set<std::string> names(found.begin(), found.end());
  if (!session.Edit([&](page::JHtmlPage& page, const fs::path&) {
        context.progress.Start(static_cast<int>(names.size()) * 2, "Removing");
        page.RemoveImages(nullptr, names);
        page.ApplyImageSizes();
        page.LayoutPass(0);
        context.progress.End();
        return true;
      }))
    return kFailed;
  return session.Save() ? kDone : kFailed;
}

int ReplacePicture(CliContext& context, const ParsedArgs& args) {
  std::optional<std::vector<std::string>> checked = CheckPictures(context, {args.Operands().at(2)});
  if (!checked)
    return kFailed;
  const std::string& photo = checked->front();
  PageSession session(context);
  if (!OpenPageToChange(context, session, args))
    return kFailed;
  std::vector<std::string> found;
  if (!FindAll(context, session.Page(), {args.Operands().at(1)}, found))
    return kFailed;
  bool thumbnails = session.Page().IsThumbnailMode();
  std::string oldName = found.front();
  std::string oldFull = thumbnails ? oldName.substr(kThumbnailPrefix.size()) : oldName;
  std::string newName = NormalizeImageName(FileNameOf(photo));
  // Two pictures of one name cannot share the image folder; the replaced one may
  // give its name to a file of exactly that name.
  for (const std::string& slot : SlotNames(session.Page(), true)) {
    std::string full = thumbnails && StartsWithIgnoringCase(slot, kThumbnailPrefix)
                           ? slot.substr(kThumbnailPrefix.size())
                           : slot;
    if (EqualsIgnoringCase(full, newName) && !(slot == oldName && oldFull == newName)) {
      context.prompter.Message("Error: A file of name \"" + FileNameOf(photo) +
                                   "\" already exists in this page.\nTwo images of the same name are not allowed.",
                               MessageIcon::Error);
      return kFailed;
    }
  }
  if (!session.Edit([&](page::JHtmlPage& page, const fs::path& folder) {
        context.progress.Start(1, "Processing");
        context.progress.StepItem(1, "Processing", newName);
        bool replaced = page.ReplaceImageByName(oldName, photo, thumbnails, folder, false);
        page.ApplyImageSizes();
        page.LayoutPass(0);
        context.progress.End();
        return ReportRefused(context, page.TakeRefusedPictures()) && replaced;
      }))
    return kFailed;
  return session.Save() ? kDone : kFailed;
}

int SwapPictures(CliContext& context, const ParsedArgs& args) {
  PageSession session(context);
  if (!OpenPageToChange(context, session, args))
    return kFailed;
  std::vector<std::string> found;
  if (!FindAll(context, session.Page(), {args.Operands().at(1), args.Operands().at(2)}, found))
    return kFailed;
  if (!session.Edit([&](page::JHtmlPage& page, const fs::path&) {
        bool swapped = page.SwapImages(found[0], found[1], false);
        page.ApplyImageSizes();
        page.LayoutPass(0);
        return swapped;
      }))
    return kFailed;
  return session.Save() ? kDone : kFailed;
}

int ModifyPictures(CliContext& context, const ParsedArgs& args) {
  std::optional<int> size = args.IntValue("--size", 1, 100);
  std::optional<int> quality = args.IntValue("--quality", 1, 100);
  std::optional<int> brightness = args.IntValue("--brightness", -100, 100);
  std::optional<std::int32_t> rotation;
  if (std::optional<std::string> where = args.Value("--rotate")) {
    static const std::map<std::string, std::int32_t> kTurns{{"top", -1}, {"right", 90}, {"bottom", 180}, {"left", 270}};
    auto turn = kTurns.find(ToLowerAscii(*where));
    if (turn == kTurns.end())
      throw UsageError("--rotate wants top, right, bottom or left, not \"" + *where + "\"");
    rotation = turn->second;
  }
  if (!size && !quality && !brightness && !rotation)
    throw UsageError("give at least one of --size, --quality, --rotate, --brightness");

  PageSession session(context);
  if (!OpenPageToChange(context, session, args))
    return kFailed;
  std::vector<std::string> names;
  if (!FindAll(context, session.Page(), {args.Operands().begin() + 1, args.Operands().end()}, names))
    return kFailed;

  // In the order of the dialog's tabs: Size, Compress, Rotate, Brightness.
  std::vector<ModifyBatch> batches;
  if (size) {
    float factor = static_cast<float>(*size) * 0.01f;
    batches.push_back({"Sizing", true, [factor](JImageManager& images, const std::string& name) {
                         float current = 0;
                         if (!images.GetSizeFactor(name, current))
                           return false;
                         bool same = (current == 0 && factor == 0) || std::fabs(current / factor - 1.0f) < 1e-6f;
                         return !same && images.SetSizeFactor(name, factor);
                       }});
  }
  if (quality)
    batches.push_back({"Compressing", false, [q = static_cast<std::uint32_t>(*quality)](JImageManager& images,
                                                                                        const std::string& name) {
                         std::uint32_t current = 0;
                         return images.GetQuality(name, current) && current != q && images.SetQuality(name, q);
                       }});
  if (rotation)
    batches.push_back({"Rotating", true, [r = *rotation](JImageManager& images, const std::string& name) {
                         std::int32_t current = 0;
                         return images.GetRotation(name, current) && current != r && images.SetRotation(name, r);
                       }});
  if (brightness)
    batches.push_back({"Adjusting", false, [b = *brightness](JImageManager& images, const std::string& name) {
                         std::int32_t current = 0;
                         return images.GetBrightness(name, current) && current != b &&
                                images.SetBrightness(name, b);
                       }});

  bool written = true;
  if (!session.Edit([&](page::JHtmlPage& page, const fs::path& folder) {
        JImageManager& images = session.Images();
        bool thumbnails = page.IsThumbnailMode();
        for (const ModifyBatch& batch : batches) {
          // With thumbnails the large picture follows every setting but the size.
          int pairs = thumbnails && batch.title != "Sizing" ? 2 : 1;
          context.progress.Start(static_cast<int>(names.size()) * pairs, batch.title);
          bool changed = false;
          for (const std::string& name : names) {
            context.progress.StepItem(static_cast<int>(names.size()) * pairs, batch.title, name);
            if (batch.apply(images, name)) {
              changed = true;
              written = images.Regenerate(name, folder.string()) && written;
            }
            if (pairs == 2 && StartsWithIgnoringCase(name, kThumbnailPrefix)) {
              std::string large = name.substr(kThumbnailPrefix.size());
              context.progress.StepItem(static_cast<int>(names.size()) * pairs, batch.title, large);
              if (batch.apply(images, large))
                written = images.Regenerate(large, folder.string()) && written;
            }
          }
          if (changed && batch.changesSize)
            page.ApplyImageSizes();
          if (changed)
            page.Relink();
          if (changed && batch.changesSize)
            page.LayoutPass(0);
          context.progress.End();
        }
        return true;
      }))
    return kFailed;
  if (!written)
    return Fail(context, "a picture copy could not be written");
  return session.Save() ? kDone : kFailed;
}

int ThumbnailsOnCommand(CliContext& context, const ParsedArgs& args) {
  PageSession session(context);
  if (!OpenPageToChange(context, session, args))
    return kFailed;
  if (session.Page().IsThumbnailMode())
    return kDone;
  if (!session.Edit([](page::JHtmlPage& page, const fs::path& folder) {
        page.ThumbnailsOn(folder);
        return true;
      }))
    return kFailed;
  return session.Save() ? kDone : kFailed;
}

int ThumbnailsOffCommand(CliContext& context, const ParsedArgs& args) {
  PageSession session(context);
  if (!OpenPageToChange(context, session, args))
    return kFailed;
  if (!session.Page().IsThumbnailMode())
    return kDone;
  if (!session.Edit([](page::JHtmlPage& page, const fs::path&) {
        page.ThumbnailsOff();
        return true;
      }))
    return kFailed;
  return session.Save() ? kDone : kFailed;
}

int SaveAsCommand(CliContext& context, const ParsedArgs& args) {
  PageSession session(context);
  if (!OpenPage(session, args))
    return kFailed;
  if (!session.SaveAs(args.Operands().at(1)))
    return kFailed;
  context.out << session.PagePath() << '\n';
  return kDone;
}

int ListImages(CliContext& context, const ParsedArgs& args) {
  PageSession session(context);
  if (!OpenPage(session, args))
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
    context.out << name << '\t' << width << 'x' << height << '\t' << (error ? 0 : bytes) << '\t'
                << (user ? "UI" : "PH") << '\n';
  }
  return kDone;
}

int EstimateCommand(CliContext& context, const ParsedArgs& args) {
  PageSession session(context);
  if (!OpenPage(session, args))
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
  std::optional<int> ReadInt(std::string_view, std::string_view) const override { return std::nullopt; }
  bool WriteInt(std::string_view, std::string_view, int) override { return false; }
};
} // namespace

int SpellCommand(CliContext& context, const ParsedArgs& args) {
  PageSession session(context);
  if (!OpenPage(session, args))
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
    context.out << tools::ProblemLabel(*spelling.Problem()) << ' ' << spelling.ProblemWord() << '\n';
    return std::pair{tools::SpellAnswer::Ignore, std::string()};
  });
  context.prompter.Message(done, MessageIcon::Information);
  return problems == 0 ? kDone : kFailed;
}

} // namespace brimfold::cli
