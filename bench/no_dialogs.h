#pragma once

#include "core/file_dialogs.h"

#include <optional>
#include <string>
#include <string_view>

// File dialogs for the windows a benchmark opens: every dialog is cancelled.
struct NoDialogs : qvt::FileDialogs {
    std::optional<std::string> getOpenFileName(std::string_view, std::string_view, std::string_view) override
    {
        return std::nullopt;
    }
    std::optional<std::string> getSaveFileName(std::string_view, std::string_view, std::string_view, std::string_view,
                                               bool) override
    {
        return std::nullopt;
    }
};
