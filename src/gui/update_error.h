#pragma once
// Errors of the start-up update: a Portuguese sentence for the operator and,
// apart, the library's own text for the error log.

#include <stdexcept>
#include <string>

namespace qor::gui {

class TUpdateError : public std::runtime_error {
public:
    explicit TUpdateError(const std::string& AMessage, std::string ADetail = {})
        : std::runtime_error(AMessage), FDetail(std::move(ADetail)) {}

    const std::string& Detail() const { return FDetail; }

private:
    std::string FDetail;
};

}  // namespace qor::gui
