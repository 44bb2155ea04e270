// The clip of a paint engine that keeps no clip history: QPainter hands it
// each clip step with its operation, and the engine combines them itself.
#pragma once

#include <QPaintEngine>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>

namespace mvd {

// Applies the clip steps of state (mapped by map) to clip; clipped tells
// whether a clip is in force.
inline void CombineEngineClip(const QPaintEngineState& state, QPaintEngine::DirtyFlags dirty,
    const QTransform& map, QRegion& clip, bool& clipped)
{
    if (dirty & (QPaintEngine::DirtyClipRegion | QPaintEngine::DirtyClipPath)) {
        const QRegion region = (dirty & QPaintEngine::DirtyClipRegion)
            ? map.map(state.clipRegion())
            : QRegion(map.map(state.clipPath()).boundingRect().toAlignedRect());
        switch (state.clipOperation()) {
        case Qt::NoClip:
            clipped = false;
            clip = QRegion();
            break;
        case Qt::ReplaceClip:
            clipped = true;
            clip = region;
            break;
        case Qt::IntersectClip:
            clip = clipped ? clip.intersected(region) : region;
            clipped = true;
            break;
        }
    }
    if ((dirty & QPaintEngine::DirtyClipEnabled) && !state.isClipEnabled())
        clipped = false;
}

} // namespace mvd
