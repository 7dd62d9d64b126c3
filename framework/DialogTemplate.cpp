/*
 * Keeps the templates in one map, built on first use so that registration also works during static
 * initialisation.
 */
#include "framework/DialogTemplate.h"

#include <map>

namespace {

std::map<int, DialogTemplate>& Templates() {
    static std::map<int, DialogTemplate> templates;
    return templates;
}

} // namespace

void RegisterDialogTemplate(DialogTemplate dialogTemplate) {
    const int id = dialogTemplate.id;
    Templates().insert_or_assign(id, std::move(dialogTemplate));
}

const DialogTemplate* FindDialogTemplate(int templateId) {
    // Map entries stay in place, so the returned pointer survives later registrations; registering
    // the same number again changes what it points at.
    const auto found = Templates().find(templateId);
    return found == Templates().end() ? nullptr : &found->second;
}
