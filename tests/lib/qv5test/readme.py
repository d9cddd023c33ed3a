"""The README's blocks that tests run as they stand, each tagged by a comment line."""


def readme_block(path, tag):
    """The code of the fenced block that follows the line <!-- test: TAG -->."""
    lines = open(path).read().splitlines()
    marker = "<!-- test: %s -->" % tag
    if marker not in lines:
        raise SystemExit("%s has no %s" % (path, marker))
    at = lines.index(marker) + 1
    if not lines[at].startswith("```"):
        raise SystemExit("%s: no fenced block right after %s" % (path, marker))
    end = lines.index("```", at + 1)
    return "\n".join(lines[at + 1:end]) + "\n"
