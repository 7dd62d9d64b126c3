"""vesk-cli's process tests, one module for each group of cases; each group is one entry of
ctest (tests/cli/CMakeLists.txt reads GROUPS through cli_test.py --groups)."""
from .round_trip import RoundTripTest
from .piece_layout import PieceLayoutTest
from .listing import ListTest
from .usage import UsageTest
from .refusal import RefusalTest
from .pack_replace import PackReplaceTest
from .unpack_damage import UnpackDamageTest
from .standard_output import StandardOutputTest
from .fifo import FifoTest
from .list_output import ListOutputTest
from .interrupt import InterruptTest
from .one_run import OneRunTest
from .full_disk import FullDiskTest
from .hostile_description import HostileDescriptionTest
from .prompt import PromptTest
from .next_disk import NextDiskTest
from .several_disks import SeveralDisksTest
from .free_space import FreeSpaceTest
from .block_size import BlockSizeTest
from .volume_search import VolumeSearchTest
from .real_mount import RealMountTest
from .foreign_piece import ForeignPieceTest
from .slow_mount import SlowMountTest
from .checksum_file import ChecksumFileTest
from .checksum_unpack import ChecksumUnpackTest
from .verify import VerifyTest
from .recovery import RecoveryTest
from .recovery_runs import RecoveryRunTest
from .windows import WindowsTest
from .windows_drives import WindowsDrivesTest
from .windows_console import WindowsConsoleTest
from .interop import InteropTest
from .size_option import SizeOptionTest
from .piece_argument import PieceArgumentTest
from .describe import DescribeTest
from .gnu_manners import GnuMannersTest
from .moving_progress import MovingProgressTest
from .standard_input import StandardInputTest, StandardInputTerminalTest

GROUPS = [
    RoundTripTest,
    PieceLayoutTest,
    ListTest,
    UsageTest,
    RefusalTest,
    PackReplaceTest,
    UnpackDamageTest,
    StandardOutputTest,
    FifoTest,
    ListOutputTest,
    InterruptTest,
    OneRunTest,
    FullDiskTest,
    HostileDescriptionTest,
    PromptTest,
    NextDiskTest,
    SeveralDisksTest,
    FreeSpaceTest,
    BlockSizeTest,
    VolumeSearchTest,
    RealMountTest,
    ForeignPieceTest,
    SlowMountTest,
    ChecksumFileTest,
    ChecksumUnpackTest,
    VerifyTest,
    RecoveryTest,
    RecoveryRunTest,
    WindowsTest,
    WindowsDrivesTest,
    WindowsConsoleTest,
    InteropTest,
    SizeOptionTest,
    PieceArgumentTest,
    DescribeTest,
    GnuMannersTest,
    MovingProgressTest,
    StandardInputTest,
    StandardInputTerminalTest,
]
__all__ = [group.__name__ for group in GROUPS]
