#pragma once

/**
    The maker's web addresses that the product opens or fetches. They lie under
    a reserved domain that never resolves, so nothing the plug-in does can reach
    a server that belongs to anyone.
*/
namespace WebAddresses
{
/**
    The folder of news documents, one per product: a request appends the
    product's identifier and ".zbn". The environment variable below replaces it
    (developers and tests point it at a local server); no file a user can edit
    changes it.
*/
inline constexpr const char* notifications = "https://news.zembrolith.invalid/notifications/";
inline constexpr const char* notificationsOverrideVariable = "QUORVELIN_NOTIFICATIONS_URL";

/** The account page, where a newer version can be downloaded. */
inline constexpr const char* account = "https://www.zembrolith.invalid/account";

/** The product's manual. */
inline constexpr const char* manual = "https://www.zembrolith.invalid/manuals/quorvelin";

/** The links menu: the maker's home page (and its text in the menu), then the maker's pages elsewhere. */
inline constexpr const char* home = "https://www.zembrolith.invalid/";
inline constexpr const char* homeText = "www.zembrolith.invalid";
inline constexpr const char* discord = "https://www.zembrolith.invalid/links/discord";
inline constexpr const char* instagram = "https://www.zembrolith.invalid/links/instagram";
inline constexpr const char* bluesky = "https://www.zembrolith.invalid/links/bluesky";
inline constexpr const char* facebook = "https://www.zembrolith.invalid/links/facebook";
inline constexpr const char* youtube = "https://www.zembrolith.invalid/links/youtube";
} // namespace WebAddresses
