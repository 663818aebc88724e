#pragma once

#include <string>
#include <vector>

#include "host/core/workbook_data.h"

namespace cellgrain::host {

class ZipArchive;

// One relationship of an Open Packaging Conventions part (ECMA-376 Part 2), with its target
// resolved to a package path without a leading "/".
struct Relationship {
    std::string id;
    std::string type;    // the full type URI; compare with relationshipIs()
    std::string target;  // resolved package path; external targets are kept as written
    bool external = false;
};

// The relationships of `partName` (read from "<folder>/_rels/<name>.rels"); empty when the part
// has none.
std::vector<Relationship> readRelationships(const ZipArchive& zip, const std::string& partName);

// The main document part named by the package's root relationships ("xl/workbook.xml" for most
// files). Throws HostError when the package has none.
std::string officeDocumentPath(const ZipArchive& zip);

// Whether a relationship type URI ends with "/<kind>", which matches transitional and strict
// namespaces alike (".../officeDocument/2006/relationships/worksheet" and the purl.oclc.org form).
bool relationshipIs(const Relationship& rel, const char* kind);

// Resolves a relationship target against the folder of its source part ("xl/" for
// "xl/workbook.xml"), collapsing "." and "..".
std::string resolveTarget(const std::string& sourcePart, const std::string& target);

// The kind of sheet a workbook's relationship points at: a chart, dialog or macro sheet by its
// type, else a worksheet. Office Open XML and binary workbooks use the same relationship types.
SheetKind sheetKindOf(const Relationship& rel);

}  // namespace cellgrain::host
