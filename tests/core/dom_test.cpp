/*
 * Exercises an HTML document tree by parsing literal markup, querying or editing the nodes, and
 * comparing the text written back with exact strings. Document owns the parsed tree, and the tests
 * hold plain Node pointers and references into it, so each document has to outlive the nodes taken
 * from it. Written text doubles as a check on parsing: several tests parse their own output again
 * and expect no further change. The last test relies on this to address the same element in two
 * separately parsed trees.
 */
#include "TestEnvironment.h"
#include "base/Settings.h"
#include "page/DomDocument.h"
#include "page/DomWriter.h"
#include "page/ElementPath.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace brimfold::page {
namespace {
namespace fs = std::filesystem;

// The temporary Document lives until the full expression ends, so the dereferenced body is still
// valid while InnerHtml builds the returned string. Body() is not checked for null here, so use
// this only with input that yields a body; bare fragments do, as the parser supplies one.
std::string BodyOf(std::string_view html) { return InnerHtml(*Document::Parse(html).Body()); }

TEST(DomWriterTest, WritesByFixedRules) {
  struct Case {
    const char* name;
    const char* source;
    // Serves as the expected output and then as input for a second pass, so it must already be in
    // written form.
    const char* body;
  } cases[] = {
      {"tag names lower case", "<DIV><P>x</P></DIV>", "<div><p>x</p></div>"},
      // The engine gives every name back in lower case but the page format's own.
      {"attribute names lower case but the page format's, values double-quoted", "<IMG BFID=PH bfw=3 Src='a b.jpg'>",
       "<img BFID=\"PH\" bfw=\"3\" src=\"a b.jpg\">"},
      {"no-break space as entity", "<p>&nbsp;a&#160;</p>", "<p>&nbsp;a&nbsp;</p>"},
      {"comments verbatim", "<p>x</p><!-- BFLD_GENERIC_1 -->", "<p>x</p><!-- BFLD_GENERIC_1 -->"},
      {"text escaped", "<p>a &amp; b &lt; c</p>", "<p>a &amp; b &lt; c</p>"},
      {"quotes in values escaped", "<a title='say \"hi\"' href=\"x?a=1&amp;b=2\">l</a>",
       "<a title=\"say &quot;hi&quot;\" href=\"x?a=1&amp;b=2\">l</a>"},
      {"script text raw", "<p>x</p><script>if (a < b && c) {}</script>", "<p>x</p><script>if (a < b && c) {}</script>"},
      {"tables get their tbody", "<table><tr><td>x</td></tr></table>",
       "<table><tbody><tr><td>x</td></tr></tbody></table>"},
      {"pre keeps a leading newline", "<pre>\n\nx</pre>", "<pre>\n\nx</pre>"},
      {"unknown and void elements", "<custom-tag A=1>x</custom-tag><br>", "<custom-tag a=\"1\">x</custom-tag><br>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BodyOf(c.source), c.body) << c.name;
    // For example, "&#160;" is first written as "&nbsp;", which must then come back as "&nbsp;"
    // and not as "&amp;nbsp;".
    EXPECT_EQ(BodyOf(c.body), c.body) << c.name << " (written text reads back the same)";
  }
}

TEST(DomWriterTest, WholeDocumentKeepsDoctype) {
  Document doc = Document::Parse(
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">"
      "<html><head><title>T</title></head><body>x</body></html>");
  // The doctype name turns lower case, while both quoted identifiers keep their spelling.
  EXPECT_EQ(Serialize(doc), "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                            "\"http://www.w3.org/TR/html4/loose.dtd\"><html><head><title>T</title></head>"
                            "<body>x</body></html>");
  EXPECT_EQ(doc.Title(), "T");
  // The doctype is written first, yet the root's first child is the html element, so code walking
  // from the root meets no doctype node ahead of it.
  EXPECT_EQ(doc.Root().FirstChild()->NodeName(), "html");
}

TEST(DomNodeTest, AttributesMatchNamesIgnoringCaseAndKeepSpelling) {
  Document doc = Document::Parse("<img BFID=\"PH\" src=\"a.jpg\">");
  Node& img = *doc.ElementsByTag("IMG").at(0);
  EXPECT_EQ(img.GetAttribute("bfid"), "PH");
  // Setting an existing attribute replaces the value but keeps its place and first spelling, BFID.
  // A new one such as Width goes last, spelled as passed.
  img.SetAttribute("bfid", "UI");
  img.SetAttribute("Width", "10");
  EXPECT_EQ(OuterHtml(img), "<img BFID=\"UI\" src=\"a.jpg\" Width=\"10\">");
  EXPECT_TRUE(img.RemoveAttribute("SRC"));
  // The result tells whether anything was removed; the line above already took src away.
  EXPECT_FALSE(img.RemoveAttribute("src"));
  EXPECT_EQ(img.GetAttribute("src"), std::nullopt);
  EXPECT_EQ(OuterHtml(img), "<img BFID=\"UI\" Width=\"10\">");
}

TEST(DomNodeTest, TreeQueriesAndCommentText) {
  Document doc = Document::Parse("<html><head><meta name=\"BFIM\" content=\"x\"></head><body>"
                                 "<p>a</p><!-- BFLD_X --><div><span name=\"BFIM\">b</span></div></body></html>");
  ASSERT_NE(doc.Body(), nullptr);
  EXPECT_EQ(doc.DocumentElement()->TagName(), "html");
  EXPECT_EQ(doc.Body()->Parent(), doc.DocumentElement());
  std::vector<std::string> order;
  // The walk is in document order, parents before children. The text nodes "a" and "b" do not
  // appear in it, and CommentText includes the comment delimiters.
  for (Node* n : doc.AllNodes()) order.push_back(n->IsComment() ? n->CommentText() : n->TagName());
  EXPECT_EQ(order, (std::vector<std::string>{"html", "head", "meta", "body", "p", "<!-- BFLD_X -->", "div", "span"}));
  EXPECT_EQ(doc.ElementsByName("BFIM").size(), 2u);
  // Index 5 depends on the order checked above: html 0, head 1, meta 2, body 3, p 4, comment 5.
  Node* comment = doc.AllNodes()[5];
  EXPECT_EQ(comment->NodeName(), "#comment");
  EXPECT_EQ(OuterHtml(*comment), "<!-- BFLD_X -->");
  EXPECT_EQ(comment->ParentElement(), doc.Body());
}

TEST(DomNodeTest, InsertHtmlAtEachPosition) {
  Document doc = Document::Parse("<div id=\"a\"><p>x</p></div>");
  Node& div = *doc.ElementsByTag("div").at(0);
  ASSERT_TRUE(Document::InsertHtml(div, InsertPosition::BeforeBegin, "<i>1</i>"));
  ASSERT_TRUE(Document::InsertHtml(div, InsertPosition::AfterBegin, "<b>2</b>"));
  // One call may insert several nodes; here a text and a comment land in order after the
  // paragraph.
  ASSERT_TRUE(Document::InsertHtml(div, InsertPosition::BeforeEnd, "3<!--c-->"));
  ASSERT_TRUE(Document::InsertHtml(div, InsertPosition::AfterEnd, "<u>4</u>"));
  EXPECT_EQ(InnerHtml(*doc.Body()), "<i>1</i><div id=\"a\"><b>2</b><p>x</p>3<!--c--></div><u>4</u>");
  // Parsed in the context of the element it goes into: a row inside a table body.
  Document table = Document::Parse("<table><tr><td>a</td></tr></table>");
  Node& tbody = *table.ElementsByTag("tbody").at(0);
  ASSERT_TRUE(Document::InsertHtml(tbody, InsertPosition::BeforeEnd, "<tr><td>b</td></tr>"));
  EXPECT_EQ(table.ElementsByTag("tr").size(), 2u);
  // BeforeBegin makes the new nodes siblings of the target, which needs a parent, and the root has
  // none.
  EXPECT_FALSE(Document::InsertHtml(table.Root(), InsertPosition::BeforeBegin, "<p>x</p>"));
}

TEST(DomNodeTest, InsertSwapAndRemoveNodesKeepHandles) {
  Document doc = Document::Parse("<div id=\"a\"><p>1</p></div><div id=\"b\"><p>2</p></div>");
  Node* a = doc.ElementsByTag("div").at(0);
  Node* b = doc.ElementsByTag("div").at(1);
  Node* p1 = doc.ElementsByTag("p").at(0);
  // CreateComment takes the bare text and the writer adds the delimiters, unlike CommentText,
  // which returns them as well.
  ASSERT_NE(a->InsertAdjacent(InsertPosition::AfterBegin, Document::CreateComment("BFLI_X")), nullptr);
  ASSERT_NE(a->InsertAdjacent(InsertPosition::AfterEnd, Document::CreateComment("BFLD_Y")), nullptr);
  // Whole subtrees trade places and the comment between them stays put: a, BFLD_Y, b becomes b,
  // BFLD_Y, a. The pointers still name the same nodes, so p1 remains a child of a.
  ASSERT_TRUE(Node::Swap(*a, *b));
  EXPECT_EQ(InnerHtml(*doc.Body()),
            "<div id=\"b\"><p>2</p></div><!--BFLD_Y--><div id=\"a\"><!--BFLI_X--><p>1</p></div>");
  EXPECT_EQ(p1->Parent(), a);
  EXPECT_FALSE(Node::Swap(*a, *p1)); // one holds the other
  b->Remove();
  EXPECT_EQ(InnerHtml(*doc.Body()), "<!--BFLD_Y--><div id=\"a\"><!--BFLI_X--><p>1</p></div>");
  // The paragraph inside b left the tree along with it.
  EXPECT_EQ(doc.ElementsByTag("p").size(), 1u);
}

TEST(DomNodeTest, DeepNestingIsParsedWalkedWrittenAndFreed) {
  // Deep enough to expose a step that recurses once per level and could exhaust the stack.
  constexpr int kDepth = 10000;
  std::string html;
  for (int i = 0; i < kDepth; ++i) html += "<div>";
  html += "x";
  {
    // The inner block ends the document's life within the test, so freeing the deep tree is
    // exercised too.
    Document doc = Document::Parse(html);
    EXPECT_EQ(doc.ElementsByTag("div").size(), static_cast<std::size_t>(kDepth));
    std::string text = Serialize(doc);
    EXPECT_EQ(Serialize(Document::Parse(text)), text);
    // Each div is nested in the one before, so the last in document order is the innermost.
    Node* deepest = doc.ElementsByTag("div").back();
    EXPECT_EQ(InnerHtml(*deepest), "x");
  }
}

// Every installed template reads back to the same text once written.
TEST(DomWriterTest, InstalledTemplatesRoundTrip) {
  test::TestEnvironment env;
  env.UseBuiltInstall();
  fs::path folder = JSettings().GetTemplateDirectory();
  int checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().extension() != ".htm") continue;
    std::string source = test::TestEnvironment::ReadFile(entry.path());
    std::string once = Serialize(Document::Parse(source));
    std::string twice = Serialize(Document::Parse(once));
    // The source itself is not compared, since the first write may change quoting, letter case or
    // implied tags; only the second write must change nothing.
    EXPECT_EQ(once, twice) << entry.path();
    EXPECT_NE(once.find("BFIM"), std::string::npos) << entry.path();
    ++checked;
  }
  // Without this, a folder holding no .htm files would pass with nothing checked.
  EXPECT_GT(checked, 0);
}

TEST(ElementPathTest, EveryElementIsFoundAgainInAFreshParse) {
  const char* html = "<html><head><title>t</title></head><body>text<!-- c --><p>a<b>b</b></p>"
                     "<table><tr><td>1</td><td><img src=\"x.jpg\"></td></tr></table></body></html>";
  Document first = Document::Parse(html);
  Document second = Document::Parse(Serialize(first));
  std::vector<Node*> a = first.AllElements();
  std::vector<Node*> b = second.AllElements();
  // Stops the test on a mismatch, as the loop indexes b by the size of a.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::optional<ElementPath> path = ElementPathOf(*a[i]);
    ASSERT_TRUE(path) << a[i]->TagName();
    EXPECT_EQ(ElementAtPath(first, *path), a[i]);
    // The path was computed in the first tree only, so finding b[i] shows it depends on position
    // and not on node identity.
    EXPECT_EQ(ElementAtPath(second, *path), b[i]);
  }
  // The document element is where paths start, so its own path is empty.
  EXPECT_EQ(ElementPathOf(*first.DocumentElement()), ElementPath{});
  // Neither head nor body has nine children, so the second step finds nothing and the lookup gives
  // null.
  EXPECT_EQ(ElementAtPath(first, {1, 9}), nullptr);
  EXPECT_FALSE(ElementPathOf(*first.ElementsByTag("title")[0]->FirstChild())); // a text node
  // Detach hands ownership to the caller, which keeps the table's children alive. They no longer
  // lead up to a document element, so they have no path.
  std::unique_ptr<Node> detached = first.ElementsByTag("table")[0]->Detach();
  EXPECT_FALSE(ElementPathOf(*detached->FirstChild()));
}

} // namespace
} // namespace brimfold::page
