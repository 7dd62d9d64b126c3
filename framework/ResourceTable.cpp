/*
 * Looks resources up by number, with one map per kind, in a single table that the whole process
 * shares.
 */
#include "framework/ResourceTable.h"

CResourceTable& CResourceTable::Get() {
    static CResourceTable table;
    return table;
}

std::optional<std::string> CResourceTable::FindString(UINT id) const {
    const auto it = m_strings.find(id);
    if (it == m_strings.end()) {
        return std::nullopt;
    }
    return it->second;
}

// The result points into the map itself, so storing the same id again changes what an earlier
// caller sees through its pointer.
template <class Map> static auto FindIn(const Map& map, UINT id) -> decltype(&map.begin()->second) {
    const auto it = map.find(id);
    return it == map.end() ? nullptr : &it->second;
}

const MenuResource* CResourceTable::FindMenu(UINT id) const {
    return FindIn(m_menus, id);
}

const AcceleratorTable* CResourceTable::FindAccelerators(UINT id) const {
    return FindIn(m_accels, id);
}

const ToolBarResource* CResourceTable::FindToolBar(UINT id) const {
    return FindIn(m_toolbars, id);
}

// This map's values are already pointers, so the stored one is returned, not its address as FindIn
// would give.
XpmImage CResourceTable::FindBitmap(UINT id) const {
    const auto it = m_bitmaps.find(id);
    return it == m_bitmaps.end() ? nullptr : it->second;
}

const IconResource* CResourceTable::FindIcon(UINT id) const {
    return FindIn(m_icons, id);
}
