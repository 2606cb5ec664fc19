#include "kit/security/HostPolicy.h"

#include <gtest/gtest.h>

using hub::HostPolicy;

namespace {

const HostPolicy policy{
    QStringLiteral("api.store.test"),
    {QStringLiteral("assets.store.test"), QStringLiteral("maker.test")},
    {QStringLiteral("objects.test")},
};

bool api(const char* url) { return policy.allowsAPI(QUrl(QString::fromUtf8(url))); }

} // namespace

TEST(HostPolicy, ApiHostNeedsPlainHttpsOnTheDefaultPort)
{
    EXPECT_TRUE(api("https://api.store.test/api/customer/meta/user"));
    EXPECT_TRUE(api("HTTPS://API.STORE.TEST/x"));
    EXPECT_TRUE(api("https://api.store.test:443/x"));
    EXPECT_FALSE(api("http://api.store.test/x"));
    EXPECT_FALSE(api("https://api.store.test:8443/x"));
    EXPECT_FALSE(api("https://user@api.store.test/x"));
    EXPECT_FALSE(api("https://user:secret@api.store.test/x"));
    EXPECT_FALSE(api("https://other.test/x"));
    EXPECT_FALSE(api("https:///x"));
    EXPECT_FALSE(api("/api/customer"));
}

TEST(HostPolicy, EmptyHostFailsEveryTest)
{
    for (const char* text : {"https:///path", "https://", "file:///etc/passwd"}) {
        const QUrl url(QString::fromUtf8(text));
        EXPECT_FALSE(HostPolicy::isPlainHTTPS(url)) << text;
        EXPECT_FALSE(policy.allowsAPI(url) || policy.allowsImage(url) || policy.allowsDownload(url)) << text;
    }
}

TEST(HostPolicy, ImagesMatchExactlyDownloadsMatchBelowTheDomain)
{
    EXPECT_TRUE(policy.allowsImage(QUrl(QStringLiteral("https://assets.store.test/a.png"))));
    EXPECT_TRUE(policy.allowsImage(QUrl(QStringLiteral("https://Maker.test/a.png"))));
    EXPECT_FALSE(policy.allowsImage(QUrl(QStringLiteral("https://cdn.assets.store.test/a.png"))));

    EXPECT_TRUE(policy.allowsDownload(QUrl(QStringLiteral("https://bucket.objects.test/f.pkg?sig=1"))));
    EXPECT_TRUE(policy.allowsDownload(QUrl(QStringLiteral("https://a.b.OBJECTS.test/f.pkg"))));
    EXPECT_FALSE(policy.allowsDownload(QUrl(QStringLiteral("https://objects.test/f.pkg"))));
    EXPECT_FALSE(policy.allowsDownload(QUrl(QStringLiteral("https://evilobjects.test/f.pkg"))));
    EXPECT_FALSE(policy.allowsDownload(QUrl(QStringLiteral("http://bucket.objects.test/f.pkg"))));
}

TEST(HostPolicy, ApiBaseIsTheHostAlone)
{
    EXPECT_EQ(policy.apiBase().toString(), QStringLiteral("https://api.store.test"));
    EXPECT_EQ(HostPolicy::tavren().apiBase().toString(), QStringLiteral("https://") + HostPolicy::tavren().apiHost);
}
