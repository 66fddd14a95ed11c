// ShowFlags: how a page is shown offline and which of its components are
// fetched. The page engine fills it from a request or settings file; the
// localisation engine reads it and hands it on to the page check unchanged.
#pragma once

#include "common/core/vbtypes.h"

namespace velto {

struct ShowFlags {
  VbBool EN = kFalse;            // show plug-ins and objects
  VbBool EP = kFalse;            // enable scripts
  VbBool EM = kFalse;            // show images
  VbBool FetchScripts = kFalse;  // fetch script files
  VbBool FetchImages = kFalse;   // fetch images and backgrounds
  VbBool FetchOther = kFalse;    // fetch input images, image maps and long descriptions
  VbBool EFK = kFalse;           // show information for each link
  bool operator==(const ShowFlags&) const = default;
};

}  // namespace velto
