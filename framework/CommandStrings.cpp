/*
 * Splits a command's string at its first newline; without one, all of it is the prompt and the
 * tooltip is empty.
 */
#include "framework/CommandStrings.h"

#include "framework/ResourceTable.h"

CommandStrings CommandStrings::Load(UINT nID) {
    const std::string text = CResourceTable::Get().LoadString(nID);
    const std::size_t newline = text.find('\n');
    if (newline == std::string::npos) {
        return {text, {}};
    }
    return {text.substr(0, newline), text.substr(newline + 1)};
}
