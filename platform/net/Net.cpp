// The network kit is linked by screen saver modules, as on the platform, but the
// module calls nothing from it; this unit only gives the library a body.
namespace kit {
int NetKitPresent = 1;
}
