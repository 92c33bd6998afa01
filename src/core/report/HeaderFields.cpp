#include "core/report/HeaderFields.h"

#include "core/image/TextFormat.h"

namespace vantle {

std::string FieldText(unsigned width, uint64_t value) {
    // Two digits per byte; "%016llX" of an 8-byte value gives the same sixteen digits as
    // FormatHex64.
    return Format("%0*llX", static_cast<int>(2 * width), static_cast<unsigned long long>(value));
}

std::string DescribeSubsystem(uint16_t subsystem) {
    for (const SubsystemEntry& entry : kSubsystems)
        if (entry.value == subsystem) return entry.text;
    return kUnknownSubsystem;
}

}  // namespace vantle
