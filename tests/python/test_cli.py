"""The lookup-psl command, run as a subprocess and checked against the module
under test: answers, flags, inputs, URLs, output formats, threads, exit
statuses and streaming."""

import itertools
import json
import os
import pathlib
import re
import resource
import shlex
import shutil
import subprocess
import sys
import time
import tomllib

import pytest

import support

# The installed command when LOOKUP_CLI_COMMAND names it, else the one built
# beside the module.
CLI_PATH = pathlib.Path(os.environ.get("LOOKUP_CLI_COMMAND") or support.MODULE_DIR / "lookup-psl")
CLI_COMMAND = [str(CLI_PATH)]
DOMAINS = ("www.example.co.uk", "co.uk", "a.b.example.com", "Mail.Example.CO.UK.",
           "example.unknowntld", "foo.kawasaki.jp", "city.kawasaki.jp", "a..b",
           "www.blogspot.com", "bücher.example.de")


@pytest.fixture(autouse=True, scope="module")
def command_is_built():
    if not CLI_PATH.is_file():
        pytest.fail(f"{CLI_PATH} is missing: build the lookup-psl target, or set LOOKUP_CLI_COMMAND")


def run_cli(*args, stdin=b""):
    return subprocess.run([*CLI_COMMAND, *args], input=stdin, capture_output=True, timeout=120)


def ok_lines(*args, stdin=b""):
    completed = run_cli(*args, stdin=stdin)
    assert completed.returncode == 0, completed.stderr.decode()
    assert completed.stderr == b""
    return completed.stdout.decode("utf-8", "surrogateescape").splitlines()


@pytest.fixture(scope="module")
def expected_row(lookup):
    """The line the command should print for one domain, made of the module's answers."""

    def column(value):
        if value is None:
            return "-"
        return ",".join(value) if isinstance(value, tuple) else value

    def row(domain, depth=None, **flags):
        columns = [domain, column(lookup.publicsuffix(domain, **flags)),
                   column(lookup.privatesuffix(domain, **flags)),
                   column(lookup.privateparts(domain, **flags))]
        if depth is not None:
            columns.append(column(lookup.subdomain(domain, depth, **flags)))
        return "\t".join(columns)

    return row


class TestAnswers:
    def test_columns_of_one_domain(self):
        assert ok_lines("www.example.co.uk") == [
            "www.example.co.uk\tco.uk\texample.co.uk\twww,example.co.uk"]

    def test_no_answer_is_a_dash(self):
        assert ok_lines("co.uk", "a..b") == ["co.uk\tco.uk\t-\t-", "a..b\t-\t-\t-"]

    def test_every_domain_matches_the_module(self, expected_row):
        assert ok_lines(*DOMAINS) == [expected_row(d) for d in DOMAINS]

    @pytest.mark.parametrize("option, flags", [
        ("--icann-only", {"icann_only": True}),
        ("--no-accept-unknown", {"accept_unknown": False}),
        ("--keep-case", {"keep_case": True}),
    ])
    def test_each_flag_reaches_the_module(self, expected_row, option, flags):
        expected = [expected_row(d, **flags) for d in DOMAINS]
        # The domains must tell the flag apart from the default, or this
        # would pass with the flag ignored.
        assert expected != [expected_row(d) for d in DOMAINS]
        assert ok_lines(option, *DOMAINS) == expected

    def test_flags_combine(self, expected_row):
        flags = {"icann_only": True, "accept_unknown": False, "keep_case": True}
        assert ok_lines("--icann-only", "--no-accept-unknown", "--keep-case", *DOMAINS) == [
            expected_row(d, **flags) for d in DOMAINS]

    @pytest.mark.parametrize("depth", [0, 1, 2, 5])
    def test_depth_adds_the_subdomain_column(self, expected_row, depth):
        domains = ("a.b.c.example.co.uk", "x.example.com", "co.uk")
        lines = ok_lines("--depth", str(depth), *domains)
        assert lines == [expected_row(d, depth=depth) for d in domains]
        assert all(line.count("\t") == 4 for line in lines)

    def test_domain_starting_with_a_dash_after_double_dash(self, expected_row):
        assert ok_lines("--", "-x.example.com") == [expected_row("-x.example.com")]

    def test_whole_corpus_matches_the_module_with_every_flag(self, lookup):
        names = support.load_corpus()
        for icann_only, accept_unknown, keep_case in itertools.product((False, True), repeat=3):
            flags = {"icann_only": icann_only, "accept_unknown": accept_unknown,
                     "keep_case": keep_case}
            options = [option for option, on in (("--icann-only", icann_only),
                                                  ("--no-accept-unknown", not accept_unknown),
                                                  ("--keep-case", keep_case)) if on]
            lines = ok_lines("--json", "--depth", "1", *options, "-f", str(support.CORPUS_FILE))
            assert len(lines) == len(names)
            for name, line in zip(names, lines):
                parts = lookup.privateparts(name, **flags)
                assert json.loads(line) == {
                    "domain": name,
                    "publicsuffix": lookup.publicsuffix(name, **flags),
                    "privatesuffix": lookup.privatesuffix(name, **flags),
                    "privateparts": None if parts is None else list(parts),
                    "subdomain": lookup.subdomain(name, 1, **flags),
                }, (flags, name)

    def test_threads_keep_the_input_order(self):
        stdin = support.CORPUS_FILE.read_bytes() * 3
        alone = run_cli(stdin=stdin)
        threaded = run_cli("-j", "3", stdin=stdin)
        assert alone.returncode == threaded.returncode == 0
        assert threaded.stdout == alone.stdout


class TestUrls:
    # Each form once: (line, host, address); the answers are the module's for the host.
    FORMS = [
        (b"https://www.example.co.uk/path?q=1#top", "www.example.co.uk", None),
        (b"ftp://user:secret@files.example.com/", "files.example.com", None),
        (b"shop.example.com:8443", "shop.example.com", None),
        (b"http://[2001:db8::1]:8080/", "2001:db8::1", "ipv6"),
        (b"http://192.0.2.1/index.html", "192.0.2.1", "ipv4"),
        (b"blog.example.org/2024/05/", "blog.example.org", None),
        (b"HTTPS://WWW.Example.CO.UK/", "WWW.Example.CO.UK", None),
        (b"http://www.example.com./", "www.example.com.", None),
        (b"http://example.net/caf\xe9", "example.net", None),
    ]

    def test_host_address_and_answers_of_each_form(self, lookup):
        stdin = b"".join(line + b"\n" for line, _, _ in self.FORMS)
        lines = ok_lines("--urls", "--json", stdin=stdin)
        assert len(lines) == len(self.FORMS)
        for (line, host, address), output in zip(self.FORMS, lines):
            record = json.loads(output)
            parts = None if address else lookup.privateparts(host)
            assert record == {
                "domain": line.decode("utf-8", "replace"),
                "host": host, "address": address,
                "publicsuffix": None if address else lookup.publicsuffix(host),
                "privatesuffix": None if address else lookup.privatesuffix(host),
                "privateparts": None if parts is None else list(parts),
            }

    def test_fields_choose_the_columns(self):
        assert ok_lines("--urls", "--header", "--fields", "privatesuffix,host",
                        "http://a.b.example.co.uk:80/", "[::1]") == [
            "privatesuffix\thost", "example.co.uk\ta.b.example.co.uk", "-\t::1"]


class TestInputs:
    def test_standard_input_when_nothing_else_is_given(self, expected_row):
        stdin = "".join(d + "\n" for d in DOMAINS).encode()
        assert ok_lines(stdin=stdin) == [expected_row(d) for d in DOMAINS]

    def test_blank_lines_skipped_and_line_ends_stripped(self, expected_row):
        stdin = b"\n  www.example.co.uk \r\n\r\n\tco.uk\nlast.example.com"
        assert ok_lines(stdin=stdin) == [expected_row("www.example.co.uk"),
                                         expected_row("co.uk"),
                                         expected_row("last.example.com")]

    def test_arguments_then_files_in_order_with_dash_for_stdin(self, expected_row, tmp_path):
        first, second = tmp_path / "first.txt", tmp_path / "second.txt"
        first.write_text("a.example.com\nb.example.com\n")
        second.write_text("c.example.com\n")
        lines = ok_lines("arg.example.com", "-f", str(first), "--file", "-", "-f", str(second),
                         stdin=b"stdin.example.com\n")
        domains = ["arg.example.com", "a.example.com", "b.example.com", "stdin.example.com",
                   "c.example.com"]
        assert lines == [expected_row(d) for d in domains]

    def test_arguments_alone_do_not_read_stdin(self, expected_row):
        assert ok_lines("example.com", stdin=b"other.example.com\n") == [
            expected_row("example.com")]

    def test_bytes_that_are_not_utf8_are_echoed_without_answers(self, expected_row):
        completed = run_cli(stdin=b"caf\xe9.example.com\nexample.com\n")
        assert completed.returncode == 0
        assert completed.stdout == (b"caf\xe9.example.com\t-\t-\t-\n"
                                    + expected_row("example.com").encode() + b"\n")


class TestOutputFormats:
    @pytest.mark.parametrize("fields", ["privatesuffix", "privateparts,domain",
                                        "domain,publicsuffix,privatesuffix,privateparts"])
    def test_fields_choose_and_order_the_columns(self, fields):
        names = fields.split(",")
        records = [json.loads(line) for line in ok_lines("--json", "--fields", fields, *DOMAINS)]
        assert [list(record) for record in records] == [names] * len(DOMAINS)
        columns = ok_lines("--header", "--fields", fields, *DOMAINS)
        assert columns[0] == "\t".join(names)
        full = dict(zip(("domain", "publicsuffix", "privatesuffix", "privateparts"),
                        zip(*(row.split("\t") for row in ok_lines(*DOMAINS)))))
        assert columns[1:] == ["\t".join(row) for row in zip(*(full[n] for n in names))]

    def test_header_names_the_columns(self, expected_row):
        assert ok_lines("--header", "example.com")[0] == \
            "domain\tpublicsuffix\tprivatesuffix\tprivateparts"
        assert ok_lines("--header", "--depth", "0", "example.com") == [
            "domain\tpublicsuffix\tprivatesuffix\tprivateparts\tsubdomain",
            expected_row("example.com", depth=0)]

    def test_header_with_no_domains(self):
        assert ok_lines("--header", stdin=b"") == [
            "domain\tpublicsuffix\tprivatesuffix\tprivateparts"]

    def test_separators_inside_a_domain_are_escaped(self):
        lines = ok_lines("a\tb.example.com", "back\\slash.com", "new\nline.com")
        assert lines[0].split("\t")[0] == "a\\tb.example.com"
        assert lines[1].split("\t")[:3] == ["back\\\\slash.com", "com", "back\\\\slash.com"]
        assert lines[2].split("\t")[0] == "new\\nline.com"
        assert [line.count("\t") for line in lines] == [3, 3, 3]

    def test_json_lines_hold_the_module_answers(self, lookup):
        lines = ok_lines("--json", "--depth", "1", "--keep-case", *DOMAINS)
        assert len(lines) == len(DOMAINS)
        for domain, line in zip(DOMAINS, lines):
            record = json.loads(line)
            parts = lookup.privateparts(domain, keep_case=True)
            assert record == {
                "domain": domain,
                "publicsuffix": lookup.publicsuffix(domain, keep_case=True),
                "privatesuffix": lookup.privatesuffix(domain, keep_case=True),
                "privateparts": None if parts is None else list(parts),
                "subdomain": lookup.subdomain(domain, 1, keep_case=True),
            }

    @pytest.mark.parametrize("line", [b"x\xff.com", b"\xe2\x82.com", b"a\xed\xa0\x80b.de", b"\xc0\xafx\xf4\x90\x80\x80"])
    def test_json_keeps_unicode_and_replaces_undecodable_bytes(self, line):
        completed = run_cli("--json", "-f", "-", stdin="bücher.de\n".encode() + line + b"\n")
        assert completed.returncode == 0
        first, second = completed.stdout.decode("utf-8").splitlines()
        assert '"bücher.de"' in first
        # Each ill-formed sequence as Python's "replace" decoding has it: no
        # lone surrogate that a strict parser would refuse.
        assert json.loads(second) == {"domain": line.decode("utf-8", "replace"), "publicsuffix": None,
                                      "privatesuffix": None, "privateparts": None}


class TestExitStatus:
    def test_help_lists_every_option(self):
        completed = run_cli("--help")
        assert completed.returncode == 0
        text = completed.stdout.decode()
        for option in ("--file", "--header", "--json", "--fields", "--depth", "--urls", "--jobs",
                       "--max-line", "--list", "--icann-only", "--no-accept-unknown",
                       "--keep-case", "exit status"):
            assert option in text

    def test_unreadable_file_is_reported_and_the_rest_processed(self, expected_row, tmp_path):
        good = tmp_path / "good.txt"
        good.write_text("example.com\n")
        missing = tmp_path / "missing.txt"
        completed = run_cli("-f", str(missing), "-f", str(tmp_path), "-f", str(good))
        assert completed.returncode == 1
        stderr = completed.stderr.decode()
        assert f"cannot read '{missing}': No such file or directory" in stderr
        assert f"cannot read '{tmp_path}': Is a directory" in stderr
        assert completed.stdout.decode().splitlines() == [expected_row("example.com")]

    @pytest.mark.parametrize("args, message", [
        (["--no-such-option"], "unrecognized arguments: --no-such-option"),
        (["--depth", "-1", "x.com"], "out of range"),
        (["--depth", "two", "x.com"], "not a whole number: 'two'"),
        (["--depth", str(2**64), "x.com"], "out of range"),
        (["--depth"], "expected one argument"),
        (["--header", "--json", "x.com"], "--header applies to the tab-separated output"),
        (["-f"], "expected one argument"),
        (["--fields", "domain,nosuch"], "unknown column 'nosuch'"),
        (["--fields", "domain,domain"], "column 'domain' given twice"),
        (["--fields", "host"], "the host and address columns need --urls"),
        (["--fields", "subdomain"], "the subdomain column needs --depth"),
        (["-j", "0"], "out of range (1 to 256): 0"),
        (["--max-line", "0"], "out of range"),
        (["--f", "x"], "ambiguous option: --f could match --file, --fields"),
    ])
    def test_bad_usage(self, args, message):
        completed = run_cli(*args)
        assert completed.returncode == 2
        assert completed.stdout == b""
        stderr = completed.stderr.decode()
        assert stderr.startswith("usage:") and message in stderr

    def test_largest_depth_is_accepted(self, expected_row):
        assert ok_lines("--depth", str(2**64 - 1), "a.example.com") == [
            expected_row("a.example.com", depth=2**64 - 1)]

    def test_long_lines_are_reported_and_skipped(self, expected_row, tmp_path):
        source = tmp_path / "long.txt"
        source.write_bytes(b"a.example.com\n" + b"x" * (3 << 20) + b"\nexample.com\n"
                           + b"y" * 100_000)
        completed = run_cli("--max-line", "13", "-f", str(source))
        assert completed.returncode == 1
        assert completed.stdout.decode().splitlines() == [expected_row("a.example.com"),
                                                          expected_row("example.com")]
        assert completed.stderr.decode().splitlines() == [
            f"lookup-psl: line {n} of '{source}' is longer than 13 bytes (--max-line); skipped"
            for n in (2, 4)]

    def test_list_file_replaces_the_list_built_in(self, tmp_path):
        own = tmp_path / "own.dat"
        own.write_text("// ===BEGIN ICANN DOMAINS===\ncom\nexample.com\n// ===END ICANN DOMAINS===\n")
        assert ok_lines("--list", str(own), "a.b.example.com") == [
            "a.b.example.com\texample.com\tb.example.com\ta,b.example.com"]
        # The same list as the one built in gives the same answers.
        stdin = support.CORPUS_FILE.read_bytes()
        assert run_cli("--list", str(support.LIST_FILE), stdin=stdin).stdout == run_cli(stdin=stdin).stdout

    @pytest.mark.parametrize("path", ["/dev/zero", "sparse"])
    def test_list_file_beyond_16_mib(self, tmp_path, path):
        if path == "sparse":
            path = tmp_path / "huge.dat"
            path.write_bytes(b"")
            os.truncate(path, 16 * 1024 * 1024 + 1)
        completed = run_cli("--list", str(path), "example.com")
        assert completed.returncode == 1 and completed.stdout == b""
        assert b"a list file holds at most 16777216 bytes" in completed.stderr

    @pytest.mark.parametrize("content, message", [
        (None, "cannot read '{path}': No such file or directory"),
        (b"// ===BEGIN ICANN DOMAINS===\ncaf\xe9\n// ===END ICANN DOMAINS===\n",
         "the list '{path}' is not UTF-8 (line 2)"),
        (b"// ===BEGIN ICANN DOMAINS===\na..b\n// ===END ICANN DOMAINS===\n",
         "cannot compile the list '{path}': line 2: "),
    ])
    def test_unusable_list_file(self, tmp_path, content, message):
        path = tmp_path / "list.dat"
        if content is not None:
            path.write_bytes(content)
        completed = run_cli("--list", str(path), "example.com")
        assert completed.returncode == 1
        assert completed.stdout == b""
        assert message.format(path=path) in completed.stderr.decode()

    def test_write_error_is_reported(self):
        with open("/dev/full", "wb") as full:
            completed = subprocess.run([*CLI_COMMAND, "example.com"], stdout=full,
                                       stderr=subprocess.PIPE, timeout=60)
        assert completed.returncode == 1
        assert completed.stderr.decode() == \
            "lookup-psl: cannot write the output: No space left on device\n"

    def test_closed_reader_ends_quietly(self):
        process = subprocess.Popen(CLI_COMMAND, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        process.stdout.close()
        _, stderr = process.communicate(b"example.com\n" * 200_000, timeout=120)
        assert stderr == b""


def peak_rss_kib(line_count):
    """Peak resident size of the CLI over a generated stream of line_count
    domains, read from a pipe."""
    generator = subprocess.Popen(
        [sys.executable, "-c",
         "import sys\n"
         f"for i in range({line_count}):\n"
         "    sys.stdout.write(f'host{i}.sub{i % 97}.example{i % 1009}.co.uk\\n')\n"],
        stdout=subprocess.PIPE)
    cli = subprocess.Popen([*CLI_COMMAND, "--json"], stdin=generator.stdout,
                           stdout=subprocess.DEVNULL)
    generator.stdout.close()
    _, status, usage = os.wait4(cli.pid, 0)
    cli.returncode = os.waitstatus_to_exitcode(status)
    assert generator.wait() == 0
    assert cli.returncode == 0
    return usage.ru_maxrss


@pytest.mark.slow
@pytest.mark.process_memory
def test_memory_stays_flat_over_a_long_stream():
    small, large = peak_rss_kib(10_000), peak_rss_kib(400_000)
    # Holding the input or the output would cost tens of megabytes here.
    assert large - small < 8 * 1024, (small, large)


@pytest.mark.slow
@pytest.mark.process_memory
@pytest.mark.parametrize("megabytes", [300, 100, 40])
def test_threads_that_cannot_start_never_hang_the_command(megabytes):
    # Under a small address space only some of 64 threads' stacks fit.
    limit = (megabytes << 20,) * 2
    completed = subprocess.run([*CLI_COMMAND, "-j", "64"], input=b"a.example.com\n" * 100_000, capture_output=True,
                               timeout=60, preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, limit))
    if completed.returncode == 0:
        assert completed.stdout == b"a.example.com\tcom\texample.com\texample.com\n" * 100_000
    else:
        assert (completed.returncode, completed.stderr) == (1, b"lookup-psl: out of memory\n")


# Runs a command with standard input from a file and prints its peak
# resident size in KiB (failing if the command fails), forked from a small process: a child forked from
# pytest itself would count pytest's own pages.
PEAK_RSS = """
import os, sys
pid = os.fork()
if pid == 0:
    os.dup2(os.open(sys.argv[1], os.O_RDONLY), 0)
    os.dup2(os.open(os.devnull, os.O_WRONLY), 1)
    os.execv(sys.argv[2], sys.argv[2:])
_, status, usage = os.wait4(pid, 0)
sys.exit(os.waitstatus_to_exitcode(status) or print(usage.ru_maxrss))
"""


@pytest.mark.slow
@pytest.mark.process_memory
def test_threads_hold_bytes_not_blocks_of_long_lines(tmp_path):
    lines = tmp_path / "long.txt"
    lines.write_bytes((b"a" * (1024 * 1024 - 20) + b".example.co.uk\n") * 48)
    peaks = {jobs: int(subprocess.run(
        [sys.executable, "-c", PEAK_RSS, str(lines), *CLI_COMMAND, "--json", "--depth", "1", "-j", str(jobs)],
        check=True, capture_output=True, timeout=120).stdout) / 1024 for jobs in [1, 2, 64]}
    # In flight: (2N + 2) x 64 KiB of lines and their rows, 8 MiB of lines at
    # -j 64; a whole 1 MiB line and its rows in each of the 2N + 2 slots
    # would be 0.7 GB there.
    assert peaks[2] - peaks[1] < 8 and peaks[64] - peaks[1] < 64, peaks


class TestAtATerminal:
    """The manual page, --version, --list without a file and --progress."""

    MANUAL = support.REPO_DIR / "src" / "cli" / "lookup-psl.1"
    OPTION = re.compile(r"(?<![\w-])--?[a-z][a-z-]*")

    def test_manual_and_help_name_the_same_options(self):
        help_text = run_cli("--help").stdout.decode()
        usage, _, rest = help_text.partition("\n\n")
        # An option line of the help: "  -f FILE, --file FILE  read ...".
        described = {option for line in rest.splitlines() if line.startswith("  -")
                     for option in self.OPTION.findall(re.split(r"\s{2,}", line.strip())[0])}
        roff = self.MANUAL.read_text().replace("\\-", "-")
        synopsis = roff.partition(".SH SYNOPSIS")[2].partition(".SH")[0]
        entries = re.findall(r"^\.TP\n(.*)$", roff, re.MULTILINE)
        assert {o for e in entries for o in self.OPTION.findall(e)} == described
        assert set(self.OPTION.findall(synopsis)) == set(self.OPTION.findall(usage)) <= described

    def test_manual_renders_without_warnings(self):
        if shutil.which("groff") is None:
            pytest.skip("groff is missing (Debian groff-base)")
        # groff is no program of ours: the sanitizer runtime that a sanitized
        # suite preloads would check it too.
        environment = {key: value for key, value in os.environ.items() if key != "LD_PRELOAD"}
        completed = subprocess.run(["groff", "-man", "-ww", "-z", str(self.MANUAL)], capture_output=True,
                                   env=environment)
        assert (completed.returncode, completed.stderr) == (0, b"")

    def test_version_names_the_package_and_the_list_compiled_in(self, lookup, lookup_psl):
        version = tomllib.loads((support.REPO_DIR / "pyproject.toml").read_text())["project"]["version"]
        first, second = ok_lines("--version")
        assert first == f"lookup-psl {version}" and lookup_psl.__version__ == version
        assert second.startswith(f"list compiled in: sha256 {lookup.LIST_CHECKSUM}, ")

    def test_list_without_a_file_reads_where_update_writes(self, lookup_psl, tmp_path, monkeypatch):
        monkeypatch.setenv("XDG_DATA_HOME", str(tmp_path))
        own = lookup_psl.default_list_path()
        assert own == tmp_path / "lookup-psl" / "public_suffix_list.dat"
        own.parent.mkdir()
        own.write_text("// ===BEGIN ICANN DOMAINS===\ncom\nexample.com\n// ===END ICANN DOMAINS===\n")
        assert ok_lines("--list", "--", "a.b.example.com") == [
            "a.b.example.com\texample.com\tb.example.com\ta,b.example.com"]
        own.unlink()
        completed = run_cli("--list", "x.example.com")
        assert completed.returncode == 1 and b"No such file" in completed.stderr

    @pytest.mark.parametrize("terminal", [False, True], ids=["pipe", "tmux"])
    def test_progress_shows_only_on_a_terminal_and_stays_out_of_the_output(self, tmp_path, terminal):
        out, done = tmp_path / "answers.tsv", tmp_path / "done"
        cli, corpus, answers = (shlex.quote(str(path)) for path in (CLI_PATH, support.CORPUS_FILE, out))
        # The reader of the output waits, so that the run outlasts a few reports.
        command = f"{cli} --progress -f {corpus} | (sleep 1.5; cat > {answers})"
        if not terminal:
            completed = subprocess.run(["sh", "-c", command], capture_output=True, timeout=60)
            assert (completed.returncode, completed.stderr) == (0, b"")
        elif shutil.which("tmux") is None:
            pytest.skip("tmux is missing (Debian tmux)")
        else:
            tmux = ["tmux", "-S", str(tmp_path / "tmux.socket")]
            subprocess.run([*tmux, "new-session", "-d", "-x", "160", "-y", "10",
                            f"{command}; touch {shlex.quote(str(done))}; sleep 60"], check=True)
            size = f"{support.CORPUS_FILE.stat().st_size / 1000:.1f} kB"
            progress = re.compile(rf"[\d,]+ lines, [\d,]+ lines/s, \d+% of {re.escape(size)} read")
            try:
                seen = False
                for _ in range(100):
                    screen = subprocess.run([*tmux, "capture-pane", "-p"], capture_output=True, text=True).stdout
                    seen = seen or progress.search(screen) is not None
                    if done.exists():
                        break
                    time.sleep(0.1)
                assert seen, "no progress line appeared on the terminal"
            finally:
                subprocess.run([*tmux, "kill-server"], capture_output=True)
        assert out.read_bytes() == run_cli("-f", str(support.CORPUS_FILE)).stdout
