#!/usr/bin/env python3
"""Writes a synthetic extended-M3U channel list for benchmarks.

usage: generate-m3u.py N OUT

The same N always gives the same bytes (fixed seed). Entries look like those
of real IPTV lists: tvg attributes, logos, groups, countries, a share of
non-ASCII names, varied hosts, paths and query strings. Lines end in LF.
"""

import random
import re
import sys
import unicodedata

SEED = 20240611

WORDS = [
    "News", "Sport", "Sports", "Music", "Movies", "Cinema", "Kids", "Family",
    "Comedy", "Drama", "Nature", "Discovery", "History", "Travel", "Food",
    "Fashion", "Business", "Weather", "Shopping", "Classic", "Retro", "Action",
    "Anime", "Science", "World", "Planet", "Live", "Prime", "Star", "Sky",
    "Sun", "Ocean", "Mountain", "City", "Metro", "Capital", "National",
    "Regional", "Global", "Premier", "Golden", "Silver", "Blue", "Red", "Green",
    "Arena", "Vision", "Channel", "Network", "Radio", "Gospel", "Faith",
    "Country", "Jazz", "Rock", "Pop", "Hits", "Legends", "Documentary",
]
PREFIXES = ["", "", "", "The ", "TV ", "Canal ", "Rede ", "Kanal ", "Channel "]
SUFFIXES = ["", "", "", " TV", " HD", " (1080p)", " (720p)", " +1", " 24", " Plus",
            " International", " Live", " 2", " East", " West"]

# Names with their ASCII id stems, as real lists give them.
NON_ASCII = [
    ("Türkiye Haber Kanalı", "TurkiyeHaber"),
    ("Çocuk Dünyası TV", "CocukDunyasi"),
    ("Şampiyon Spor", "SampiyonSpor"),
    ("Güneşli Günler", "GunesliGunler"),
    ("İstanbul Müzik", "IstanbulMuzik"),
    ("ช่อง 7 เอชดี", "Channel7HD"),
    ("ไทยรัฐทีวี", "ThairathTV"),
    ("ข่าวสด ทีวี", "KhaosodTV"),
    ("Первый канал", "PervyKanal"),
    ("Россия Культура", "RossiyaKultura"),
    ("Новости 24 часа", "Novosti24"),
    ("Детский мир ТВ", "DetskiyMir"),
    ("Україна Сьогодні", "UkrainaSegodnya"),
    ("Ελληνική Τηλεόραση", "EllinikiTileorasi"),
    ("Česká Televize Sport", "CeskaTelevizeSport"),
    ("Polsat Wiadomości", "PolsatWiadomosci"),
    ("Télé Québec", "TeleQuebec"),
    ("España Directo", "EspanaDirecto"),
    ("Ξένες Ταινίες", "XenesTainies"),
    ("Österreich Eins", "OesterreichEins"),
]

GROUPS = ["News", "Sports", "Movies", "Music", "Kids", "Entertainment",
          "Documentary", "Religious", "General", "Lifestyle", "Shop",
          "Education", "Culture", "Series", "Classic", "Weather", "Business",
          "Auto", "Cooking", "Outdoor", "Legislative", "Undefined"]
COUNTRIES = ["US", "GB", "DE", "FR", "ES", "IT", "TR", "TH", "RU", "UA", "BR",
             "MX", "AR", "IN", "PK", "EG", "SA", "AE", "NG", "ZA", "CA", "AU",
             "JP", "KR", "CN", "ID", "VN", "PL", "CZ", "GR", "PT", "NL", "SE"]
HOST_PATTERNS = [
    "stream-{n:02d}.example-tv.net:8080",
    "stream-{n:02d}.example-tv.net",
    "cdn{n}.live-example.com",
    "edge-{n:03d}.broadcast-example.org",
    "hls.example-media{n}.tv",
    "{slug}.streams.example.net",
    "live.example-channel{n}.com:1935",
    "198.51.100.{n}:8000",
]
PATH_PATTERNS = [
    "/live/{slug}/index.m3u8",
    "/hls/{slug}/playlist.m3u8",
    "/{slug}/master.m3u8",
    "/live/{slug}_{q}/chunklist.m3u8",
    "/channels/{n}/stream.m3u8",
    "/{slug}/live/{q}/index.m3u8",
    "/play/{slug}.ts",
    "/live/{slug}.mpd",
]
QUERIES = ["", "", "", "", "?token={tok}", "?token={tok}&quality={q}",
           "?auth={tok}&expires=1893456000", "?source=playlist&id={n}"]
QUALITIES = ["1080p", "720p", "480p", "hd", "sd", "high", "low"]


def ascii_stem(name):
    """CamelCase id stem of an ASCII name, as tvg-id values are written (a
    quality note in parentheses is not part of the id)."""
    name = re.sub(r"\s*\(.*?\)", "", name)
    return "".join(part[:1].upper() + part[1:] for part in re.findall(r"[A-Za-z0-9]+", name))


def slug(stem):
    """"Channel7HD" -> "channel-7-hd"."""
    return "-".join(re.findall(r"[A-Z]+(?![a-z])|[A-Z]?[a-z]+|[0-9]+", stem)).lower()


def make_name(rng):
    while True:
        words = rng.sample(WORDS, rng.randint(1, 3))
        name = rng.choice(PREFIXES) + " ".join(words) + rng.choice(SUFFIXES)
        if 8 <= len(name) <= 30:
            return name, ascii_stem(name)


def make_entry(rng, index):
    if rng.random() < 0.12:
        name, stem = rng.choice(NON_ASCII)
        if len(name) <= 27 and rng.random() < 0.5:
            name += " HD"
    else:
        name, stem = make_name(rng)
    name = unicodedata.normalize("NFC", name)
    country = rng.choice(COUNTRIES)
    group = rng.choice(GROUPS)
    # A share of groups combine two categories, as real lists do.
    if rng.random() < 0.1:
        group += ";" + rng.choice(GROUPS)
    s = slug(stem)
    n = rng.randint(1, 99)
    tok = "%032x" % rng.getrandbits(128)
    fields = {"slug": s, "n": n, "q": rng.choice(QUALITIES), "tok": tok[: rng.choice([12, 24, 32])]}
    scheme = "https" if rng.random() < 0.35 else "http"
    host = rng.choice(HOST_PATTERNS).format(**fields)
    path = rng.choice(PATH_PATTERNS).format(**fields)
    query = rng.choice(QUERIES).format(**fields)
    logo = f"https://example-logos.org/logos/{stem.lower()}.png"
    tvg_id = f"{stem}.{country.lower()}"
    info = (f'#EXTINF:-1 tvg-id="{tvg_id}" tvg-name="{name}" tvg-logo="{logo}" '
            f'group-title="{group}" tvg-country="{country}",{name}')
    return f"{info}\n{scheme}://{host}{path}{query}\n"


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: generate-m3u.py N OUT\n")
        return 2
    count = int(argv[1])
    rng = random.Random(SEED)
    with open(argv[2], "w", encoding="utf-8", newline="\n") as out:
        out.write("#EXTM3U\n")
        for index in range(count):
            out.write(make_entry(rng, index))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
