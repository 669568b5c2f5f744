#pragma once

#include "base/Prompter.h"
#include "page/DomDocument.h"

#include <optional>
#include <string>
#include <string_view>

namespace brimfold::page {

// The page format's private vocabulary: the "BF..." attributes, the "BFIM" meta
// tag and the comment markers that say where a page grows.

inline constexpr std::string_view kLayoutMarkerPrefix = "BFLD_";
inline constexpr std::string_view kItemMarkerPrefix = "BFLI_";
inline constexpr std::string_view kGenericMetaContent = "BFLD_generic_1,1,1";

inline constexpr const char* kMsgNotValidPage =
    "Error: Current HTML page is not a valid Brimfold file, unable to insert images.";
inline constexpr const char* kMsgMissingMeta = "Error: Page is not a valid Brimfold file, missing Brimfold meta tag.";
inline constexpr const char* kMsgBadMeta = "Error: Page is not a valid Brimfold file, badly formed Brimfold meta tag.";
inline constexpr const char* kMsgInvalidTemplate =
    "Error: Encountered an invalid HTML template. Replaceable tags MUST be contained within a table.";

// The attribute as text; nothing when absent.
std::optional<std::string> GetBFID(const Node& element);
std::optional<std::string> GetBFSQ(const Node& element);
std::optional<std::string> GetBFSI(const Node& element);
void SetBFID(Node& element, const std::string& value);
// True when "BFL" read as a number is 1.
bool IsBFLSet(const Node& element);
// True when the element's "BFID" contains `text` (case-sensitive).
bool HasBFIDContaining(const Node& element, std::string_view text);

// The content of the last meta element named "BFIM" that has a content.
std::optional<std::string> ReadMetaContent(const Document& doc);

struct MetaFields {
  std::string layoutName; // e.g. "BFLD_generic_1"
  int cycleLength = 0;
  int minimum = 0;
};
// Splits a meta content into its three trimmed fields (numbers read like atoi).
// Other than three fields: kMsgMissingMeta through `prompter` and nothing.
std::optional<MetaFields> ParseMeta(std::string_view content, Prompter& prompter);
// The same without telling anyone.
std::optional<MetaFields> ParseMetaQuietly(std::string_view content);
// Sets the content of the last "BFIM" meta element to kGenericMetaContent; false when there is none.
bool ResetMeta(Document& doc);
// The minimum number of image blocks from the meta tag; 1 without a valid one.
int MinimumBlocks(const Document& doc);

// Checks that the page can take images: kMsgNotValidPage without a meta tag,
// kMsgMissingMeta unless it has three fields, kMsgBadMeta when the layout name
// has no "_". Returns the fields when valid.
std::optional<MetaFields> ValidatePage(const Document& doc, Prompter& prompter);

// A comment with `text` placed at AfterBegin or AfterEnd of `element`.
Node* InsertComment(Node& element, const std::string& text, InsertPosition where);

// The marker name of a comment text: without "<!--", "-->" and blanks.
std::string MarkerName(std::string_view commentText);
// The block key of a marker name: what follows "BFLD_" or "BFLI_" (the whole name without either).
std::string MarkerKey(std::string_view markerName);
bool IsLayoutMarker(const Node& node);
bool IsItemMarker(const Node& node);

// Removes every layout and item marker comment.
void RemoveMarkers(Document& doc);
// Gives every "BFSI" cell without an image slot its item marker "BFLI_" + value as first child.
void AddItemMarkers(Document& doc);

enum class MarkResult { Marked, NoSequence, InvalidMeta };
// After the last element with "BFSQ", places the marker of the layout that
// follows it in the cycle of `metaContent`, having added the item markers.
// InvalidMeta after kMsgMissingMeta or kMsgBadMeta; NoSequence when no element has "BFSQ".
MarkResult MarkNextLayout(Document& doc, std::string_view metaContent, Prompter& prompter);

// The outer HTML of the first element whose "BFSQ" contains the marker's key.
std::optional<std::string> FindSequenceBlock(const Document& doc, std::string_view markerName);
// The nearest table, starting with the node itself.
Node* FindEnclosingTable(Node& node);
// The nearest element, starting with the node itself, whose "BFID" contains `text`.
Node* FindAncestorWithBFID(std::string_view text, Node& node);
// The nearest tr above the node when it has "BFSQ" and holds at most one image slot.
Node* FindSequenceRow(Node& node);

} // namespace brimfold::page
