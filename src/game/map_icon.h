// MapIcon: a tracked object's icon on the minimap as the code below the world sees it. The
// minimap marker (MapMarker, world/) implements it; the dog's contacts hide the icon of a check
// point they have found without depending on the minimap.
#pragma once

class MapIcon {
public:
    virtual void hide() = 0;
    virtual void show() = 0;

protected:
    ~MapIcon() = default;
};
