#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace brimfold::ui {

// The core keeps UTF-8 std::string; Qt widgets want QString.
inline QString ToQ(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string FromQ(const QString& text) { return text.toStdString(); }

} // namespace brimfold::ui
