#pragma once

#include "tools/JHTMLConvert.h"

#include <functional>

namespace brimfold {
class CShowloomDoc;
}

namespace brimfold::ui {

class JHtmlView;

// The template maker's way to the page view: jobs run on the model once it
// holds the engine's latest state; a change runs in an edit session of the
// document, on the selection as the user made it.
class PageConverterAccess : public ConverterPageAccess {
public:
  PageConverterAccess(CShowloomDoc& doc, std::function<JHtmlView*()> pageView)
      : m_doc(doc), m_pageView(std::move(pageView)) {}

  void WithPage(std::function<void(const Context&)> job) override;
  void Change(std::function<bool(const Context&)> change) override;

private:
  CShowloomDoc& m_doc;
  std::function<JHtmlView*()> m_pageView;
};

} // namespace brimfold::ui
