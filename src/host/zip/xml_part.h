#pragma once

#include <cstddef>
#include <string>

#include "host/core/xml_stream.h"

namespace cellgrain::host {

class ZipArchive;

// Streams the zip part `name` through `handler` as it inflates, failing when it inflates beyond
// `cap` bytes. A refusal names the part.
void parseXmlPart(const ZipArchive& zip, const std::string& name, std::size_t cap,
                  XmlStream::Handler& handler);

}  // namespace cellgrain::host
