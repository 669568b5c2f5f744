#pragma once

#include "base/AsciiCase.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimfold::page {

enum class NodeKind { Document, Doctype, Element, Text, Comment };

// Where new content goes relative to an element, as the page engine names it:
// before the element, as its first child, as its last child, after the element.
enum class InsertPosition { BeforeBegin, AfterBegin, BeforeEnd, AfterEnd };

struct Attribute {
  std::string name;  // as written in the source (or by whoever set it)
  std::string value; // decoded text
};

// One node of a page's document tree. Parents own their children, so a Node*
// handed out stays valid until that node (or an ancestor) is removed from the
// tree; moving other nodes around never invalidates it.
//
// Elements: tag name (lower case) and attributes. Text and comments: their data
// (a comment's data is what lies between "<!--" and "-->"). Doctype: the text
// between "<!DOCTYPE " and ">". Nothing here recurses, so a tree of any depth
// can be built, walked and destroyed.
class Node {
public:
  Node(NodeKind kind, std::string nameOrData);
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  static std::unique_ptr<Node> MakeElement(std::string tagName);
  static std::unique_ptr<Node> MakeText(std::string text);
  static std::unique_ptr<Node> MakeComment(std::string data);

  NodeKind Kind() const { return m_kind; }
  bool IsElement() const { return m_kind == NodeKind::Element; }
  bool IsComment() const { return m_kind == NodeKind::Comment; }
  bool IsText() const { return m_kind == NodeKind::Text; }
  // True for an element of this tag (given in lower case).
  bool IsTag(std::string_view lowerTag) const { return IsElement() && m_name == lowerTag; }

  // Elements: the tag name, lower case.
  const std::string& TagName() const { return m_name; }
  // The node name as the engine reports it: the tag name for elements,
  // "#text", "#comment", "#document" or the doctype's name for the others.
  std::string NodeName() const;

  // Text and comment data; the doctype's text.
  const std::string& Data() const { return m_data; }
  void SetData(std::string data) { m_data = std::move(data); }
  // A comment's text as the page engine reads it: "<!--" + data + "-->".
  std::string CommentText() const;

  // Attributes. Names are matched ignoring ASCII case; a name keeps the spelling
  // it was first given. Every value is text; an absent attribute reads as nothing.
  const std::vector<Attribute>& Attributes() const { return m_attributes; }
  std::optional<std::string> GetAttribute(std::string_view name) const;
  bool HasAttribute(std::string_view name) const;
  void SetAttribute(std::string_view name, std::string value);
  bool RemoveAttribute(std::string_view name);

  // Tree.
  Node* Parent() const { return m_parent; }
  // The parent when it is an element (the document node is not).
  Node* ParentElement() const;
  std::size_t ChildCount() const { return m_children.size(); }
  Node* Child(std::size_t index) const { return m_children[index].get(); }
  Node* FirstChild() const { return m_children.empty() ? nullptr : m_children.front().get(); }
  Node* LastChild() const { return m_children.empty() ? nullptr : m_children.back().get(); }
  std::size_t IndexInParent() const;
  Node* NextSibling() const;
  Node* PreviousSibling() const;
  // True when `other` is this node or lies inside it.
  bool Contains(const Node& other) const;

  // Adds `child` at `index` (clamped to the end) and returns it.
  Node* InsertChild(std::size_t index, std::unique_ptr<Node> child);
  Node* AppendChild(std::unique_ptr<Node> child);
  // Room for `count` children, for builders that know how many will come.
  void ReserveChildren(std::size_t count) { m_children.reserve(count); }
  // Places `node` relative to this node. BeforeBegin and AfterEnd need a parent;
  // AfterBegin and BeforeEnd need this to be an element or the document. Returns
  // the placed node, or nothing (and `node` is dropped) when the place is invalid.
  Node* InsertAdjacent(InsertPosition where, std::unique_ptr<Node> node);
  // Takes this node, with its children, out of the tree and hands it over.
  std::unique_ptr<Node> Detach();
  // Removes this node with its children; `this` is destroyed.
  void Remove();
  // Exchanges the places of two nodes in the tree. False (nothing changed) when
  // either has no parent or one contains the other.
  static bool Swap(Node& a, Node& b);

private:
  NodeKind m_kind;
  Node* m_parent = nullptr;
  std::string m_name;
  std::string m_data;
  std::vector<Attribute> m_attributes;
  std::vector<std::unique_ptr<Node>> m_children;
};

using brimfold::EqualsIgnoringCase;
using brimfold::ToLowerAscii;

} // namespace brimfold::page
