#include "main/file_filter.h"

#include <algorithm>

#include "brimvale/core/utf16.h"
#include "main/window_texts.h"

namespace access2csv {

std::u16string win32FileFilter() {
  std::u16string list = brimvale::utf8ToUtf16(fileFilter);
  std::ranges::replace(list, u'|', u'\0');
  list += u'\0';
  list += u'\0';
  return list;
}

std::string qtFileFilter() {
  // Qt reads the patterns from the parentheses, separated by blanks.
  const std::string_view description = fileFilter.substr(0, fileFilter.find('|'));
  std::string filter(description);
  std::ranges::replace(filter, ';', ' ');
  return filter;
}

}  // namespace access2csv
