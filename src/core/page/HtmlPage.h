#pragma once

#include "base/Prompter.h"
#include "base/Settings.h"
#include "images/ImageManager.h"
#include "page/PageActions.h"
#include "page/BlockGrowth.h"
#include "page/DomDocument.h"
#include "base/Progress.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brimfold::page {

// What only the rendering engine knows: the laid-out size of a table or cell.
class LayoutProbe {
public:
  virtual ~LayoutProbe() = default;
  virtual int RenderedWidth(const Node& element) = 0;
  virtual int RenderedHeight(const Node& element) = 0;
};

// Which images CollectImageFiles gathers. EveryRecordable is EveryWithEnlarged
// without the 2x copies of the enlarged pictures, which no picture record names:
// gathering it reads nothing from disk.
enum class ImageSelection { Every = 0, UserAndPlaceholders = 1, UserOnly = 2, EveryWithEnlarged = 3, EveryRecordable = 4 };

// What the page view is asked to do after an operation: bring an image into
// view and, with `select`, make it the control selection. An empty name means
// only "empty the selection".
struct ViewRequest {
  std::string imageName;
  bool scroll = false;
  bool select = false;
};

// The file name, decoded, that an img's address points at (its query and fragment aside).
std::string SlotFileName(const Node& img);

// An address as a local path: file: URLs and relative addresses alike are decoded.
std::string AddressToPath(std::string_view address);

// The name a picture's copy gets in a page's picture folder (fills and clip art):
// its file name with every blank and punctuation character other than "." and "-"
// made "_"; the extension is kept.
std::string PictureCopyName(std::string_view path);

// The page view's selection, handed in by the view: a control selection of
// elements, a caret (the element it is in and the child index before which
// typing would go) or a text selection (its parent element and the caret place
// at its start).
// A caret inside text: the text's child index in the parent and the caret's
// offset in it, in UTF-16 units as the engine counts.
struct TextPlace {
  std::size_t index = 0;
  std::size_t offset = 0;
};

struct PageSelection {
  enum class Kind { Caret, Control, Text };
  Kind kind = Kind::Caret;
  std::vector<Node*> controls;
  Node* parent = nullptr;
  std::size_t index = 0;
  // Set when the caret lies inside a text of `parent`.
  std::optional<TextPlace> text;
};

// The operations of a shown page: placing, swapping and removing pictures,
// relinking, sizes, thumbnails and formatting, done on the page's document.
// The page view hands over what only it knows (selection, rendered sizes) and
// reloads the document afterwards.
class JHtmlPage {
public:
  JHtmlPage(Document document, std::filesystem::path pagePath, JImageManager& images, const JSettings& settings,
            Prompter& prompter, Progress& progress);

  Document& Doc() { return m_doc; }
  const Document& Doc() const { return m_doc; }
  const std::filesystem::path& PagePath() const { return m_pagePath; }

  // The document's working image folder; none until it has one.
  void SetWorkingImageFolder(std::optional<std::filesystem::path> folder) { m_workingFolder = std::move(folder); }
  const std::optional<std::filesystem::path>& WorkingImageFolder() const { return m_workingFolder; }
  // "./" + image folder name, as the page's addresses begin.
  std::string ImageFolderReference() const;
  // The image folder on disk: the working one, else the folder named after the page beside it.
  std::filesystem::path ImageFolderPath() const;

  // Set only while the server version of the page is built.
  void SetServerBase(std::string base) { m_serverBase = std::move(base); }
  const std::string& ServerBase() const { return m_serverBase; }

  // The modified flag: every change raises the revision.
  std::uint64_t Revision() const { return m_revision; }
  bool IsDirty() const { return m_revision != m_savedRevision; }
  void SetDirty(bool dirty);

  // Placement.
  bool PrepareForImages();
  bool InsertImage(std::string& picturePath, bool thumbnails, const std::filesystem::path& imageFolder,
                   bool& usedMarker);
  bool InsertImagesAtMarker(const std::vector<std::string>& picturePaths, bool thumbnails,
                            const std::filesystem::path& imageFolder);
  void Relink(const std::optional<std::string>& base = std::nullopt);
  void RelinkToServer(const std::string& serverBase);
  void ApplyImageSizes();
  // Without a probe rendered sizes are not pinned.
  void LayoutPass(LayoutPassMode mode, LayoutProbe* probe = nullptr);
  bool CollectImageFiles(ImageSelection which, std::vector<std::string>& files) const;

  // Replacing, swapping and removing pictures.
  bool ReplaceImageByName(std::string_view oldName, std::string newPicturePath, bool thumbnails,
                          const std::filesystem::path& imageFolder, bool markAsPlaceholder);
  bool SwapImages(std::string_view firstName, std::string_view secondName, bool scroll);
  // Gives a placed picture's copy another name: its slots, thumbnail link, enlarged page,
  // records and copies in `imageFolder` follow. False when `name` has no record.
  bool RenamePicture(std::string_view name, std::string_view newName, const std::filesystem::path& imageFolder);
  // Removes the pictures inside `element` (may be none) and those named in `names` (ignoring case).
  void RemoveImages(const Node* element, const std::set<std::string>& names);
  void RemoveImagesUnder(const Node& element);

  // Thumbnail mode: some element's "BFID" holds "TL" or "LT".
  bool IsThumbnailMode() const;

  // Alt texts (see page/AltText.h). Gives every slot the alt text it is due: the
  // seller's stays, placeholders get an empty one and the others are made again
  // (the photo's description, the caption beside it, its file name). In thumbnail
  // mode the enlarged pages of pictures whose text changed are written again into
  // `imageFolder`.
  void UpdateAltTexts(const std::filesystem::path& imageFolder);
  // The alt text of the user picture `name` (ignoring case and the thumbnail prefix);
  // nothing when the page has no such picture.
  std::optional<std::string> AltText(std::string_view name) const;
  // Whether that text is the seller's own.
  bool IsSellersAltText(std::string_view name) const;
  // The seller's alt text for the picture `name`; an empty one gives the picture its
  // made text again. False when the page has no such picture.
  bool SetAltText(std::string_view name, const std::string& text, const std::filesystem::path& imageFolder);

  // The page's language: its own "lang", else the "PageLanguage" setting. SavePage
  // gives a page without one the setting's.
  std::string Language() const;
  void DeclareLanguage();
  // Pictures below a phone's first screen load only when the reader gets near them.
  void MarkLazyPictures();

  // Formatting; the read actions put the attribute's value into `value`.
  bool SetElementAttribute(Node& element, AreaAction action, std::string& value, const std::filesystem::path& imageFolder);
  void ApplyAreaAttribute(const PageSelection& selection, AreaAction action, std::string& value,
                          const std::filesystem::path& imageFolder);
  bool ClipArt(const PageSelection& selection, ClipArtAction action, const std::string& picturePath,
               const std::filesystem::path& imageFolder);
  void GetBodyColors(std::string& color, std::string& background) const;
  // Gives the body the font of the FONT element around a text selection.
  bool SetBodyFontFromSelection(const PageSelection& selection);

  // Requests for the page view.
  void ScrollToImage(std::string_view name, bool select);
  void SelectImageByName(std::string_view name);
  void SelectImage(const Node* img);
  // The request the last operation left for the view, once.
  std::optional<ViewRequest> TakeViewRequest();
  // The pictures that placements since the last call refused (no decoder could
  // read them), in order; such a picture took no slot and changed no record.
  std::vector<RefusedPicture> TakeRefusedPictures() { return std::exchange(m_refused, {}); }
  // Whether a placement since the last call could not grow the page (a layout block
  // file missing or broken, a marker outside any table); the user has been told.
  // The addition is then incomplete and must not be kept.
  bool TakeGrowthFailure() { return std::exchange(m_growthFailed, false); }

  // Thumbnail mode.
  void ThumbnailsOn(const std::filesystem::path& imageFolder);
  void ThumbnailsOff();
  // The srcset that offers the 2x copy of the user picture whose copy is `name`, when
  // the image folder holds one: its address under `folderBase` and its density ("2x",
  // or less where the source had fewer pixels). Nothing otherwise.
  std::optional<std::string> HiDpiSrcset(std::string_view name, std::string_view folderBase) const;
  // Writes the enlarged-image page of a picture (path or file name) into `imageFolder`.
  bool WriteEnlargedPage(std::string_view picture, const std::filesystem::path& imageFolder) const;
  // The same with the picture's alt text given (a new picture's is made after it is placed).
  bool WriteEnlargedPage(std::string_view picture, const std::filesystem::path& imageFolder,
                         std::string_view alt) const;
  // The thumbnail link of a picture, with absolute addresses that the next relinking makes
  // relative; its picture takes `carried` along (SlotOwnAttributes).
  std::string BuildThumbnailLink(std::string_view picture, bool userImage,
                                 const std::vector<Attribute>& carried = {}) const;
  // Carries a colour or background change into every enlarged page of the page's slots.
  void UpdateEnlargedPages(AreaAction action, const std::string& value, const std::filesystem::path& imageFolder);

private:
  // Copies a picture into the folder under its safe name; returns the copy's path.
  std::string CopyIntoFolder(const std::string& picturePath, const std::filesystem::path& imageFolder) const;
  struct BlockRecord {
    Node* block = nullptr; // the "FX" table
    Node* unit = nullptr;  // what moves with the picture: the block, or its part around the slot
    Node* image = nullptr;
    std::string fileName;
  };
  std::vector<BlockRecord> BlockRecords();
  PictureToPlace PictureFor(const std::string& name, bool thumbnails,
                            const std::filesystem::path& imageFolder) const;
  Node* FindUserImage(std::string_view fileName);
  // The slot of the user picture `name`, ignoring case and the thumbnail prefix.
  Node* FindPictureSlot(std::string_view name) const;
  // Gives a slot a new picture: forgets both names, adds the new one and points the slot (and its link) at it.
  // A refused picture leaves the slot and the records as they were (false).
  bool ReplaceSlotPicture(Node& img, std::string newPicturePath, bool thumbnails,
                          const std::filesystem::path& imageFolder, bool markAsPlaceholder);
  bool ActsOnAddress(std::string_view address) const;
  // A relink points only addresses the page may take in (MayTakeIntoPage) into its
  // picture folder; others are left as they are.
  bool TakesIntoPage(std::string_view address) const;
  // Gives a user picture's slot the srcset of its 2x copy, and takes it from a slot
  // whose picture has none or that shows a placeholder. The slot's address is the page's own.
  void OfferHiDpiCopy(Node& img, std::string_view folderBase) const;
  void Touch() { ++m_revision; }
  std::string PageBaseName() const;
  // Forgets `forget` and adds one picture; its path becomes "./" + normalised name. Returns that
  // name, or nothing when the picture is refused (then noted, and the forgotten records are back).
  std::optional<std::string> AddPicture(std::string& picturePath, bool thumbnails,
                                        const std::filesystem::path& imageFolder,
                                        const std::vector<std::string>& forget);

  Document m_doc;
  std::filesystem::path m_pagePath;
  JImageManager& m_images;
  const JSettings& m_settings;
  Prompter& m_prompter;
  Progress& m_progress;
  std::optional<std::filesystem::path> m_workingFolder;
  std::string m_serverBase;
  std::optional<ViewRequest> m_request;
  std::vector<RefusedPicture> m_refused;
  // The descriptions of photos placed since their slots last had their alt texts
  // made, by copy name in lower case.
  std::map<std::string, std::string> m_descriptions;
  bool m_growthFailed = false;
  std::uint64_t m_revision = 0;
  std::uint64_t m_savedRevision = 0;
};

} // namespace brimfold::page
