/*
 * Reads a whole text as a 32-bit int, taking leading blanks, a sign, and decimal or hexadecimal
 * digits; it writes the result only once every character has been accepted.
 */
#include "core/files/intparse.h"

#include <limits>

bool ParseIntegerText(const QString& text, int* out) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && text.at(i) == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        base = 16;
        i += 2;
    }
    // Nothing left after the blanks, sign or prefix means there are no digits, so "-" or "0x"
    // fails.
    if (i == n)
        return false;
    qint64 magnitude = 0;
    for (; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        int digit = -1;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (base == 16 && u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (base == 16 && u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        if (digit < 0)
            return false;
        // Checking after each digit keeps the magnitude within qint64, however many digits follow.
        magnitude = magnitude * base + digit;
        // The magnitude of the most negative value is one more than the largest positive one.
        if (magnitude > qint64(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    const qint64 value = negative ? -magnitude : magnitude;
    // The loop lets 2147483648 through; it fits only with a minus sign, as -2147483648.
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return false;
    if (out)
        *out = int(value);
    return true;
}
