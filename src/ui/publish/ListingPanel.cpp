/*
 * Rebuilds, checks and previews a listing whenever its snippet text changes. Open stores a builder
 * and a size limit, fills in the suggested text and refreshes at once. Later edits start a pause
 * timer that leads to the same Refresh, which passes the text to the builder, checks the HTML it
 * returns and loads both into the preview. Close drops the builder, and Refresh does nothing
 * without one.
 */
#include "ListingPanel.h"

#include "QtText.h"
#include "tools/BuyerView.h"

#include "publish/AuctionListing.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace brimfold::ui {

namespace {

// A plain marketplace-like page around the listing: the snippet where a phone shows
// it first, then the description as pasted. Relative addresses lead nowhere, as
// they do on a marketplace.
QString HostPage(const std::string& snippet, const std::string& listing) {
  // The emptiness test is on the snippet's markup. Snippet and listing are both HTML already and
  // are inserted as they are.
  const std::string page =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><style>"
      "body{margin:0;background:#eceff3;font:15px/1.4 sans-serif;color:#1f2630}"
      ".host{background:#fff;margin:0 0 10px 0;padding:10px 12px}"
      ".host-label{font-size:13px;color:#5b6572;margin:0 0 6px 0}"
      "</style></head><body>"
      "<div class=\"host\"><p class=\"host-label\">What phone buyers see first</p>" +
      (snippet.empty() ? std::string("<p class=\"host-label\">(no snippet: the marketplace picks 800 characters)</p>")
                       : snippet) +
      "</div><div class=\"host\"><p class=\"host-label\">The description as pasted</p>" + listing +
      "</div></body></html>";
  return ToQ(page);
}

} // namespace

ListingPanel::ListingPanel(QWidget* parent)
    : QWidget(parent), m_snippet(new QPlainTextEdit(this)), m_count(new QLabel(this)), m_check(new QListWidget(this)),
      m_phone(new QCheckBox(QStringLiteral("&Phone width (390 px)"), this)), m_preview(new BuyerView(this)),
      m_pause(new QTimer(this)) {
  setObjectName(QStringLiteral("ListingPanel"));
  m_snippet->setObjectName(QStringLiteral("snippet"));
  // Tab moves on to the next control instead of typing a tab character into the snippet.
  m_snippet->setTabChangesFocus(true);
  m_snippet->setToolTip(QStringLiteral("The short description marketplaces show phone buyers first: at most 800 "
                                       "characters. Each line becomes a line of its own."));
  m_check->setObjectName(QStringLiteral("listingCheck"));
  m_check->setWordWrap(true);
  m_preview->setObjectName(QStringLiteral("listingPreview"));
  m_preview->setMinimumSize(BuyerView::kPhoneWidth, 320);

  auto* snippetBox = new QGroupBox(QStringLiteral("Phone snippet"), this);
  auto* snippetLayout = new QVBoxLayout(snippetBox);
  snippetLayout->addWidget(m_snippet);
  snippetLayout->addWidget(m_count);
  // Room for about five lines plus 12 pixels: a line spacing of 16 gives 5 * 16 + 12 = 92.
  m_snippet->setMaximumHeight(m_snippet->fontMetrics().lineSpacing() * 5 + 12);
  auto* checkBox = new QGroupBox(QStringLiteral("Listing check"), this);
  auto* checkLayout = new QVBoxLayout(checkBox);
  checkLayout->addWidget(m_check);
  m_check->setMaximumHeight(m_check->fontMetrics().lineSpacing() * 6 + 12);
  auto* previewBox = new QGroupBox(QStringLiteral("Listing as pasted"), this);
  auto* previewLayout = new QVBoxLayout(previewBox);
  previewLayout->addWidget(m_phone);
  previewLayout->addWidget(m_preview, 1, Qt::AlignHCenter);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(snippetBox);
  layout->addWidget(checkBox);
  layout->addWidget(previewBox, 1);

  // The listing is made again once the typing pauses.
  m_pause->setSingleShot(true);
  m_pause->setInterval(400);
  connect(m_pause, &QTimer::timeout, this, &ListingPanel::Refresh);
  // Each change starts the 400 ms again: with changes at 0 and 300 ms, the refresh comes at 700
  // ms, once.
  connect(m_snippet, &QPlainTextEdit::textChanged, m_pause, qOverload<>(&QTimer::start));
  // The width is set first, so that the page loaded by Refresh is laid out for it.
  connect(m_phone, &QCheckBox::toggled, this, [this](bool phone) {
    m_preview->SetPhoneWidth(phone);
    Refresh();
  });
  // Loading goes on after Refresh has returned, so Shown comes later than the new Problems(). The
  // signal's success flag is dropped.
  connect(m_preview, &QWebEngineView::loadFinished, this, [this] { emit Shown(); });
}

void ListingPanel::Open(Builder build, const std::string& suggestedSnippet, std::size_t sizeLimit) {
  m_build = std::move(build);
  m_sizeLimit = sizeLimit;
  {
    // Filling in the suggestion is not typing: the blocker keeps textChanged from starting the
    // pause timer, as Refresh follows directly.
    const QSignalBlocker quiet(m_snippet);
    m_snippet->setPlainText(ToQ(suggestedSnippet));
  }
  Refresh();
}

// The timer is stopped so that no pending refresh fires. The snippet's text is left alone, so
// SnippetText() still returns it after closing.
void ListingPanel::Close() {
  m_pause->stop();
  m_build = {};
  m_problems.clear();
  m_check->clear();
  m_preview->setHtml(QString());
}

std::string ListingPanel::SnippetText() const { return FromQ(m_snippet->toPlainText()); }

void ListingPanel::Refresh() {
  // A direct call, such as from the phone check box, also covers an edit still waiting for its
  // pause; stopping the timer saves a second build.
  m_pause->stop();
  if (!m_build)
    return;
  // Read once, so that the count, the snippet and the built listing all come from the same text.
  const std::string text = SnippetText();
  const std::string snippet = PhoneSnippetMarkup(text);
  const SnippetSize size = MeasureSnippet(text);
  m_count->setText(QStringLiteral("%1 of %2 characters%3")
                       .arg(size.characters)
                       .arg(kSnippetLimit)
                       .arg(size.shortened ? QStringLiteral(" (shortened to fit)") : QString()));
  // When the builder returns nothing, the problem list is empty as well. That is why the "passes"
  // line below also asks for `html`: an empty check list then means that no listing was made.
  std::optional<std::string> html = m_build(text);
  m_problems = html ? CheckListing(*html, m_sizeLimit) : std::vector<ListingProblem>{};
  m_check->clear();
  for (const ListingProblem& problem : m_problems)
    m_check->addItem(ToQ(problem.text));
  if (html && m_problems.empty())
    m_check->addItem(QStringLiteral("The listing passes the marketplace check."));
  m_preview->setHtml(HostPage(snippet, html.value_or("")), QUrl(QStringLiteral("https://listing.invalid/")));
}

} // namespace brimfold::ui
