#include "port_name_order.h"

#include <tuple>

namespace {

struct TNameKey {
    std::string Letters;  // what comes before the trailing number
    std::string Number;   // the trailing number without leading zeros
};

TNameKey Key(const std::string& name)
{
    std::size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9')
        --digits;
    std::size_t significant = digits;
    while (significant + 1 < name.size() && name[significant] == '0')
        ++significant;
    return {name.substr(0, digits), name.substr(significant)};
}

}  // namespace

bool PortNameLess(const std::string& a, const std::string& b)
{
    const TNameKey x = Key(a);
    const TNameKey y = Key(b);
    // A longer number is a larger one; numbers of one length compare as text.
    return std::forward_as_tuple(x.Letters, x.Number.size(), x.Number, a) <
           std::forward_as_tuple(y.Letters, y.Number.size(), y.Number, b);
}
