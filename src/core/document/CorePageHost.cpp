/*
 * Keeps one page model in memory and moves it between its file, its image sidecar and the image
 * manager. LoadPage replaces the model, fills the manager from the sidecar and then calls the
 * loaded handler; SavePage prepares the model, writes the page and then the sidecar. m_written
 * ties the two together: it remembers the file and the model's revision after a full save, so that
 * a following load can skip parsing and a following save can skip preparing. The queries answer
 * with empty or false values while no page is loaded.
 */
#include "document/CorePageHost.h"

#include "base/AsciiCase.h"
#include "base/Paths.h"
#include "base/FileIo.h"
#include "base/SaveStage.h"
#include "images/ImageRecord.h"
#include "page/ImageSidecar.h"
#include "page/PageFile.h"
#include "page/PlainText.h"

#include <cerrno>
#include <set>
#include <sys/stat.h>

namespace brimfold {
namespace fs = std::filesystem;

namespace {

// Only the first title element is rewritten; one is made in the head if there is none, and without
// a head nothing happens. The old children go first, so the title ends with a single text node.
void SetTitle(page::Document& doc, const std::string& text) {
  std::vector<page::Node*> titles = doc.ElementsByTag("title");
  page::Node* title = titles.empty() ? nullptr : titles.front();
  if (!title) {
    page::Node* head = doc.Head();
    if (!head)
      return;
    title = head->AppendChild(page::Node::MakeElement("title"));
  }
  while (title->ChildCount() > 0)
    title->Child(0)->Remove();
  title->AppendChild(page::Node::MakeText(text));
}

// Drops the last extension only: "/a/shop.v2.html" has its pictures in "/a/shop.v2". This matches
// the stem that SavePage links to.
fs::path ImageFolderOf(const fs::path& pagePath) {
  fs::path folder = pagePath;
  return folder.replace_extension();
}

} // namespace

CorePageHost::CorePageHost(const JSettings& settings, JImageManager& images, Prompter& prompter, Progress& progress)
    : m_settings(settings), m_images(images), m_prompter(prompter), m_progress(progress) {}

bool CorePageHost::IsDirty() const { return m_page && m_page->IsDirty(); }

void CorePageHost::LoadPage(const std::string& path) {
  // The page file this model was just written to (into a working copy, or saved and
  // moved into place) holds the model as it is: it is not read and parsed again.
  std::optional<page::Document> unchanged;
  const std::string plain = path == "about:blank" ? std::string() : PageAddressToPath(path);
  // All of it must hold: the same document tree, no change since the write, and a file still of
  // the version noted then. The tree is moved out here because the model is destroyed just below.
  if (m_page && m_written && m_written->document == m_page->Doc().Id() &&
      m_written->revision == m_page->Revision() && !plain.empty() && VersionOf(plain) == m_written->file)
    unchanged = std::move(m_page->Doc());
  m_page.reset();
  // Forgotten on each load, so one write spares at most one parse; the next load reads the file
  // unless the page was saved in between.
  m_written.reset();
  m_scrollTop = 0;
  m_selectedImage.reset();
  if (path == "about:blank") {
    m_location = path;
  } else {
    // A save of this page that was cut off is finished or undone before it is read.
    RecoverSaves(fs::absolute(plain), page::SidecarPath(fs::absolute(plain)));
    m_location = PathToPageAddress(fs::absolute(plain).lexically_normal().string());
    // When the file cannot be read, m_location already names the new page but there is no model.
    // The loaded handler runs all the same, so it must cope with a null Page().
    if (std::optional<page::Document> doc = unchanged ? std::move(unchanged) : page::ReadPageFile(plain, m_prompter)) {
      m_page.emplace(std::move(*doc), fs::absolute(plain).lexically_normal(), m_images, m_settings, m_prompter,
                     m_progress);
      ReadSidecar(m_page->PagePath());
    }
  }
  if (m_onLoaded)
    m_onLoaded();
}

void CorePageHost::ReadSidecar(const fs::path& pagePath) {
  const fs::path sidecar = page::SidecarPath(pagePath);
  std::error_code error;
  if (!fs::exists(sidecar, error))
    return;
  std::optional<std::string> text = ReadWholeFile(sidecar);
  const page::SidecarContents contents = text ? page::ParseImageSidecar(*text) : page::SidecarContents{};
  const fs::path folder = ImageFolderOf(pagePath);
  bool missing = false;
  const std::unordered_set<std::string> copies = NamesIn(folder); // one reading for every record
  std::vector<const page::SidecarLine*> pictures;
  std::vector<const page::SidecarLine*> pageSizes;
  // Page-size lines are set aside and applied after the picture lines, so a picture's record is
  // there first whatever order the file has them in.
  for (const page::SidecarLine& line : contents.lines)
    (line.fileName.starts_with(page::kPageSizeLinePrefix) ? pageSizes : pictures).push_back(&line);
  for (const page::SidecarLine* picture : pictures) {
    const page::SidecarLine& line = *picture;
    ImageRecord record;
    record.sourcePath = line.path;
    record.outputPath = (folder / line.fileName).string();
    record.capFactor = line.factors[0];
    record.sizeFactor = line.factors[1];
    // The order of these numbers is the one WriteSidecar writes: quality, rotation, brightness,
    // width, height. Both must change together.
    record.quality = static_cast<std::uint32_t>(line.numbers[0]);
    record.rotation = line.numbers[1];
    record.brightness = line.numbers[2];
    record.outWidth = static_cast<std::uint32_t>(line.numbers[3]);
    record.outHeight = static_cast<std::uint32_t>(line.numbers[4]);
    // The listing is asked for plain names; a name with a slash is looked up on disk by itself.
    const bool present = line.fileName.find('/') == std::string::npos ? copies.contains(line.fileName)
                                                                       : fs::exists(record.outputPath);
    missing = missing || !present;
    m_images.SetRecord(line.fileName, std::move(record));
  }
  for (const page::SidecarLine* line : pageSizes)
    m_images.SetPageSize(line->fileName.substr(page::kPageSizeLinePrefix.size()), line->factors[1]);
  // A sidecar that exists but cannot be read gives no lines at all, so every user picture then
  // falls to ProcessUnrecorded.
  const bool damaged = !text || contents.malformed > 0;
  if (damaged)
    m_prompter.Message("Warning: The picture records " + sidecar.string() +
                           (text ? " are damaged." : " cannot be read.") +
                           "\nThe page's pictures are processed again; those without a record start "
                           "from their copies beside the page.",
                       MessageIcon::Warning);
  if (!missing && !damaged)
    return;
  // One missing copy or one malformed line is enough to process all recorded pictures again, not
  // just the one concerned. Pictures still without a record come after, so that a record read
  // above is not replaced by one made from the copy.
  for (const page::SidecarLine* line : pictures)
    m_images.Regenerate(line->fileName, folder.string());
  ProcessUnrecorded(folder);
}

void CorePageHost::ProcessUnrecorded(const fs::path& folder) {
  // A picture whose record was lost keeps its copy as its source: the copy itself is
  // never written (a later change writes a copy of another name), and the picture can
  // be changed again.
  const bool thumbnails = m_page->IsThumbnailMode();
  std::vector<std::string> files;
  m_page->CollectImageFiles(page::ImageSelection::UserOnly, files);
  for (const std::string& file : files) {
    // The page may show a thumbnail, while records go by the picture's name without that prefix.
    const std::string name = WithoutThumbnailPrefix(FileNameOf(file));
    if (m_images.Find(name))
      continue;
    std::string copy = (folder / name).string();
    std::error_code error;
    if (fs::is_regular_file(copy, error))
      (void)m_images.AddImage(copy, folder.string(), thumbnails);
  }
}

bool CorePageHost::WriteSidecar(const fs::path& pagePath) const {
  std::vector<std::string> files;
  m_page->CollectImageFiles(page::ImageSelection::EveryRecordable, files);
  std::set<std::string> written;
  std::vector<page::SidecarLine> lines;
  for (const std::string& file : files) {
    std::string name = FileNameOf(file);
    const ImageRecord* record = m_images.Find(name);
    // Names that differ only in case share one record line: of "A.jpg" and "a.jpg" the first with
    // a record is written. The name is entered only after a record was found, so one without a
    // record does not block the other.
    if (!record || !written.insert(ToLowerAscii(name)).second)
      continue;
    lines.push_back({name,
                     record->sourcePath,
                     {record->capFactor, record->sizeFactor},
                     {static_cast<int>(record->quality), record->rotation, record->brightness,
                      static_cast<int>(record->outWidth), static_cast<int>(record->outHeight)}});
    // A factor of zero means the picture has no page size, and no second line is written.
    // Otherwise the line carries the prefixed name, the page-size factor in the second place, and
    // zeros for width and height, which ReadSidecar does not take from it.
    if (record->pageSizeFactor != 0.0f)
      lines.push_back({std::string(page::kPageSizeLinePrefix) + name,
                       record->sourcePath,
                       {record->capFactor, record->pageSizeFactor},
                       {static_cast<int>(record->quality), record->rotation, record->brightness, 0, 0}});
  }
  const fs::path sidecar = page::SidecarPath(pagePath);
  if (page::WriteImageSidecar(sidecar, lines))
    return true;
  m_prompter.Message(CannotSaveMessage(sidecar, errno), MessageIcon::Error);
  return false;
}

bool CorePageHost::PreparedFor(const fs::path& target) const {
  // The revision was noted after the preparing steps and the write, so an equal one means nothing
  // has touched the model since. Needs a loaded page.
  if (!m_written || m_written->document != m_page->Doc().Id() || m_written->revision != m_page->Revision() ||
      m_written->path.filename() != target.filename())
    return false;
  // The 2x copies and the alt texts come from the pictures beside the page.
  struct stat before {};
  struct stat now {};
  // Compares the folders themselves, not their paths: stat follows links, so "/work/shop" linked
  // to "/home/shop" counts as the same folder. If either is absent the answer is false and the
  // page is prepared again.
  return ::stat(ImageFolderOf(m_written->path).c_str(), &before) == 0 &&
         ::stat(ImageFolderOf(target).c_str(), &now) == 0 && before.st_dev == now.st_dev && before.st_ino == now.st_ino;
}

bool CorePageHost::SavePage(const std::string& path) {
  if (!m_page)
    return false;
  // An empty path saves the page to its own file. Another target is written without becoming the
  // model's page path.
  fs::path target = path.empty() ? m_page->PagePath() : fs::path(path);
  // A save right after the working page was written (the command line's edit, then
  // its save) finds the model prepared for a page of that name and folder already.
  if (!PreparedFor(target)) {
    // For "/a/shop.html" the pictures are linked under "./shop", relative to the page, so page and
    // folder can be moved together.
    m_page->Relink("./" + target.stem().string());
    // What buyers' browsers, phones and screen readers read of the page follows its text.
    m_page->UpdateAltTexts(ImageFolderOf(target));
    m_page->DeclareLanguage();
    m_page->MarkLazyPictures();
    SetTitle(m_page->Doc(), page::PageTitleText(m_page->Doc()));
  }
  // The page and its sidecar are one save: a sidecar that cannot be written fails it.
  m_written.reset();
  // Each step runs only if the one before succeeded. When the page or the sidecar fails, the model
  // stays dirty and m_written stays empty, so no later load or save takes the failed write as
  // current.
  return page::WritePageFile(m_page->Doc(), target, m_prompter) && WriteSidecar(target) && NoteWritten(target);
}

bool CorePageHost::NoteWritten(const fs::path& target) {
  m_page->SetDirty(false);
  // Without a version of the file m_written stays empty; the save still counts, and the next load
  // simply reads the page.
  if (std::optional<FileVersion> file = VersionOf(target))
    m_written = Written{target, *file, m_page->Doc().Id(), m_page->Revision()};
  return true;
}

bool CorePageHost::CollectImageFiles(page::ImageSelection which, std::vector<std::string>& files) const {
  return m_page && m_page->CollectImageFiles(which, files);
}

bool CorePageHost::IsThumbnailMode() const { return m_page && m_page->IsThumbnailMode(); }

// The first match in the image list wins, ignoring case and any folder in `name`. Without a match
// the former selection stays.
void CorePageHost::SelectImageByName(const std::string& name) {
  if (!m_page)
    return;
  for (const std::string& file : ImageList())
    if (EqualsIgnoringCase(file, FileNameOf(name))) {
      m_selectedImage = file;
      return;
    }
}

void CorePageHost::GetBodyColors(std::string& color, std::string& background) const {
  color.clear();
  background.clear();
  if (m_page)
    m_page->GetBodyColors(color, background);
}

std::vector<std::string> CorePageHost::ImageList() const {
  std::vector<std::string> files;
  std::vector<std::string> names;
  if (m_page && m_page->CollectImageFiles(page::ImageSelection::UserAndPlaceholders, files))
    for (const std::string& file : files)
      names.push_back(FileNameOf(file));
  return names;
}

bool CorePageHost::RunPageStep(const fs::path& imageFolder, const PageStep& step) {
  if (!m_page)
    return false;
  // Set before the step, so that whatever the step does with pictures already works in this edit's
  // folder.
  m_page->SetWorkingImageFolder(imageFolder);
  step(*m_page, imageFolder);
  return true;
}

bool CorePageHost::InspectPage(const PageLook& look) const {
  if (!m_page)
    return false;
  look(*m_page);
  return true;
}

} // namespace brimfold
