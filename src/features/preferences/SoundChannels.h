#pragma once

#include "features/preferences/KdsSoundSettings.h"
#include "features/preferences/OrderedJson.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

// Sound channels stored under one key as {"<sound>": {enabled, volume}, ...}:
// the alert sounds and the role chimes. Text that is no object gives the
// defaults; a missing or malformed member keeps its default.
template <typename Settings, typename Sounds>
Settings readSoundChannels(const std::optional<QString> &text, const Sounds &sounds)
{
    const Settings defaults;
    if (!text)
        return defaults;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    if (!doc.isObject())
        return defaults;
    const QJsonObject map = doc.object();
    Settings out;
    for (const auto sound : sounds)
        out = out.with(sound, readSoundChannel(map.value(Settings::keyOf(sound)), defaults.channel(sound)));
    return out;
}

// Written in the order of `sounds`.
template <typename Settings, typename Sounds>
QString soundChannelsJson(const Settings &settings, const Sounds &sounds)
{
    OrderedJsonMembers members;
    for (const auto sound : sounds)
        members.append({Settings::keyOf(sound), soundChannelJson(settings.channel(sound))});
    return orderedJsonText(members);
}
