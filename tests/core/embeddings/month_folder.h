#pragma once
// A folder of index months for the tests of the index's parts, written through the real files.

#include <cstdio>
#include <string>

#include "core/embeddings/half_floats.h"
#include "core/embeddings/month_files.h"
#include "core/files/private_files.h"
#include "support/testing.h"

namespace vesk::testing {

inline std::string visitID(int n) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "00000000-0000-4000-8000-%012d", n);
    return buffer;
}

struct MonthFolder {
    static constexpr const char* kMonth = "2025-03";

    TempFolder temp;
    fs::path dir = temp / "vectors";
    MonthFiles::WriteWhole write = [](std::string_view bytes, const fs::path& target) {
        private_files::write(bytes, target);
    };
    MonthFiles files{dir, write};

    // Stores visit n's vector in March through `into`, starting the month when it has no files.
    MonthFiles::MonthIndex& add(MonthFiles& into, int n, const std::string& model, const Vector& vector) {
        MonthFiles::MonthIndex& index = into.load(kMonth);
        into.start(kMonth, index);
        into.add(kMonth, index,
                 {visitID(n), MonthFiles::Kind::visit, model, std::int64_t(vector.size()),
                  *parseISO8601("2025-03-04T05:06:07Z")},
                 half_floats::encode(vector));
        return index;
    }
};

}  // namespace vesk::testing
