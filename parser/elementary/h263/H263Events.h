#pragma once
// The event type of H.263 video: a picture header.

#include "parser/elementary/h263/H263HdrPicture.h"
#include "parser/framework/BaseEventParser.h"

namespace SPL_H263 {

using H263PictureEvent = SPL::BaseEventParser<H263HdrPicture>;

}  // namespace SPL_H263
