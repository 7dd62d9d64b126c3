#pragma once

#include "framework/ResourceData.h"

#include <map>
#include <optional>
#include <string>

#ifndef _WIN32
class QIcon;
class QPixmap;
#endif

// The program's resources by number: strings, menus, accelerator tables,
// toolbars, bitmaps and icons. Filled once at start-up; read by the framework.
class CResourceTable {
public:
    static CResourceTable& Get();

    void AddString(UINT id, std::string text) { m_strings[id] = std::move(text); }
    void AddMenu(UINT id, MenuResource menu) { m_menus[id] = std::move(menu); }
    void AddAccelerators(UINT id, AcceleratorTable table) { m_accels[id] = std::move(table); }
    void AddToolBar(UINT id, ToolBarResource bar) { m_toolbars[id] = std::move(bar); }
    void AddBitmap(UINT id, XpmImage xpm) { m_bitmaps[id] = xpm; }
    void AddIcon(UINT id, IconResource icon) { m_icons[id] = std::move(icon); }

    // Missing entries give nullptr (or nullopt).
    std::optional<std::string> FindString(UINT id) const;
    const MenuResource* FindMenu(UINT id) const;
    const AcceleratorTable* FindAccelerators(UINT id) const;
    const ToolBarResource* FindToolBar(UINT id) const;
    XpmImage FindBitmap(UINT id) const;
    const IconResource* FindIcon(UINT id) const;

    // A missing string loads as empty.
    std::string LoadString(UINT id) const { return FindString(id).value_or(std::string()); }
#ifndef _WIN32
    QPixmap LoadBitmap(UINT id) const;
    QIcon LoadIcon(UINT id) const;
#endif

private:
    std::map<UINT, std::string> m_strings;
    std::map<UINT, MenuResource> m_menus;
    std::map<UINT, AcceleratorTable> m_accels;
    std::map<UINT, ToolBarResource> m_toolbars;
    std::map<UINT, XpmImage> m_bitmaps;
    std::map<UINT, IconResource> m_icons;
};

// Shorthand for the string table.
inline std::string AfxLoadString(UINT id) {
    return CResourceTable::Get().LoadString(id);
}
