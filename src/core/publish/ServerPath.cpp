#include "publish/ServerPath.h"

#include <algorithm>

namespace brimfold {

std::string WithBackslashes(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string WithSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string ParentFolder(const std::string& path) {
  std::size_t cut = path.find_last_of('\\');
  if (cut == std::string::npos)
    cut = path.find_last_of('/');
  std::string parent = cut == std::string::npos ? std::string() : path.substr(0, cut);
  if (parent.empty())
    return "\\";
  if (parent.back() == ':')
    parent += '\\';
  return parent;
}

std::string ChildPath(const std::string& folder, const std::string& name) {
  if (folder.empty())
    return "\\" + name;
  return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

} // namespace brimfold
