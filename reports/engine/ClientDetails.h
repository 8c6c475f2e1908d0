// The client's details of one interlock: the particulars the paper forms have fill-in lines for,
// kept per interlock in the history and written into the forms when known. A person's data: they
// go into the database and the forms' cells, never into a message, a log line or a file name.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pelmar41 {

enum class ClientField { Driver, Licence, Vehicle, Born, Fitted, Address, Agent };

struct ClientFieldInfo {
    ClientField field;
    std::string_view key;   // on the command line (--set KEY=VALUE) and in the database
    std::string_view title; // as the window labels it
};

// Every field, in the order the forms list them.
inline constexpr std::array kClientFields = {
    ClientFieldInfo{ClientField::Driver, "driver", "Name of driver"},
    ClientFieldInfo{ClientField::Licence, "licence", "Licence number"},
    ClientFieldInfo{ClientField::Vehicle, "vehicle", "Vehicle registration number"},
    ClientFieldInfo{ClientField::Born, "born", "Date of birth"},
    ClientFieldInfo{ClientField::Fitted, "fitted", "Date the interlock was fitted"},
    ClientFieldInfo{ClientField::Address, "address", "Driver's address"},
    ClientFieldInfo{ClientField::Agent, "agent", "Name of agent"},
};

// The longest value kept, in bytes: a line on a paper form, with room to spare.
inline constexpr std::size_t kClientValueMaxBytes = 500;

// The field of a command-line key, or nothing for a key no field has.
inline std::optional<ClientField> ClientFieldNamed(std::string_view key) {
    for (const ClientFieldInfo& info : kClientFields) {
        if (info.key == key) {
            return info.field;
        }
    }
    return std::nullopt;
}

inline const ClientFieldInfo& InfoOf(ClientField field) {
    return kClientFields[static_cast<std::size_t>(field)];
}

// The details of one interlock; an empty value is a field not known.
struct ClientDetails {
    std::array<std::string, kClientFields.size()> values{};

    const std::string& operator[](ClientField field) const {
        return values[static_cast<std::size_t>(field)];
    }
    std::string& operator[](ClientField field) { return values[static_cast<std::size_t>(field)]; }
    bool Empty() const {
        for (const std::string& value : values) {
            if (!value.empty()) {
                return false;
            }
        }
        return true;
    }
    friend bool operator==(const ClientDetails&, const ClientDetails&) = default;
};

// The value as a form's cell takes it: at most kClientValueMaxBytes bytes, cut before a UTF-8
// character that would not fit whole (what a cell cannot show is replaced when it is written).
inline std::string_view ClientCellValue(std::string_view value) {
    if (value.size() <= kClientValueMaxBytes) {
        return value;
    }
    std::size_t end = kClientValueMaxBytes;
    while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0U) == 0x80U) {
        --end;
    }
    return value.substr(0, end);
}

// Gives the known details of an interlock by its serial number (empty when none are known).
using ClientLookup = std::function<ClientDetails(const std::string& serialNo)>;

} // namespace pelmar41
