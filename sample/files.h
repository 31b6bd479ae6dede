#pragma once
// Contents of the sample's stored files: profile photos and attachments as a
// municipality scans or writes them (JPEG pictures, PDF and .docx documents).

#include <string>

#include "random.h"

namespace qor::sample {

// Each file is its smallest form unless `bytes` asks for about that many:
// the file then carries that much more content (comment segments in the
// picture, an extra stream in the PDF, a picture inside the .docx), stays a
// valid file of its kind, and its bytes follow from `random` alone.

// A JPEG portrait; every call gives different bytes.
std::string JpegPhoto(Random& random, std::size_t bytes = 0);
// A one-page PDF that shows the title.
std::string PdfDocument(const std::string& title, Random& random, std::size_t bytes = 0);
// A Word (.docx) document holding one paragraph.
std::string DocxDocument(const std::string& text, Random& random, std::size_t bytes = 0);

}  // namespace qor::sample
