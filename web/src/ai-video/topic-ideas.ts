// Sample ideas shown under the idea field, by style: a click makes one the idea.
import { ADVERTISING_STYLES, VOX_STYLES } from './wizard-rules';

export interface TopicIdea {
  vi: string;
  en: string;
}

const idea = (vi: string, en: string): TopicIdea => ({ vi, en });

const IDEAS: Record<string, TopicIdea[]> = {
  whiteboard: [
    idea('Vì sao lãi kép được gọi là kỳ quan thứ tám', 'Why compound interest is called the eighth wonder'),
    idea('5 bước lập kế hoạch chi tiêu cá nhân hằng tháng', '5 steps to a monthly personal budget'),
    idea('Cách bộ não ghi nhớ một kỹ năng mới', 'How the brain learns a new skill'),
    idea('Quy trình ra đời của một ứng dụng di động', 'How a mobile app goes from idea to launch'),
  ],
  doodle: [
    idea('Một ngày của hạt cà phê từ nông trại đến ly', "A coffee bean's day from farm to cup"),
    idea('Bí quyết ngủ ngon trong 10 phút', 'Falling asleep well in 10 minutes'),
    idea('Lịch sử ngắn của chiếc xe đạp', 'A short history of the bicycle'),
    idea('3 thói quen buổi sáng giúp tập trung cả ngày', '3 morning habits for a focused day'),
  ],
  modern: [
    idea('Ra mắt ứng dụng ghi chú AI thế hệ mới', 'Launching a next-gen AI notes app'),
    idea('Giới thiệu tai nghe chống ồn siêu nhẹ', 'Introducing ultralight noise-cancelling earbuds'),
    idea('Nền tảng học trực tuyến cho người đi làm', 'An online learning platform for working adults'),
    idea('Đồng hồ thông minh theo dõi sức khỏe 24/7', 'A smartwatch that tracks health around the clock'),
  ],
  dialogue: [
    idea('Hai người bạn tranh luận nên mua nhà hay thuê nhà', 'Two friends debate buying versus renting a home'),
    idea('Phỏng vấn một lập trình viên về AI trong công việc', 'Interviewing a developer about AI at work'),
    idea('Mẹ và con nói chuyện về tiết kiệm tiền tiêu vặt', 'A mother and child talk about saving pocket money'),
    idea('Podcast: bí quyết học tiếng Anh cho người bận rộn', 'Podcast: learning English when you are busy'),
  ],
  science: [
    idea('Vì sao bầu trời có màu xanh', 'Why the sky is blue'),
    idea('Định luật Newton thứ ba qua tên lửa', "Newton's third law through rockets"),
    idea('Quá trình quang hợp diễn ra như thế nào', 'How photosynthesis works'),
    idea('Định lý Pythagore trong không gian Oxyz', 'The Pythagorean theorem in Oxyz space'),
  ],
  vox: [
    idea('Con đường tơ lụa đã thay đổi thế giới ra sao', 'How the Silk Road changed the world'),
    idea('Bí ẩn sự sụp đổ của một đế chế thương mại', 'The mystery of a trading empire’s fall'),
    idea('Cuộc chạy đua vào không gian thập niên 60', 'The space race of the 1960s'),
    idea('Câu chuyện phía sau chiếc điện thoại đầu tiên', 'The story behind the first telephone'),
  ],
  character: [
    idea('Người que học cách quản lý thời gian', 'A stickman learns to manage time'),
    idea('Chú robot nhỏ đi tìm nguồn năng lượng sạch', 'A little robot looks for clean energy'),
    idea('Một ngày làm việc tại nhà đầy hài hước', 'A funny day of working from home'),
    idea('Linh vật thương hiệu giới thiệu sản phẩm mới', 'A brand mascot presents a new product'),
  ],
  advertising: [
    idea('Giày chạy bộ siêu nhẹ, êm ái cả ngày', 'Ultralight running shoes, comfy all day'),
    idea('Cà phê rang xay nguyên chất giao tận nhà', 'Fresh roasted coffee delivered to your door'),
    idea('Mỹ phẩm thiên nhiên cho làn da nhạy cảm', 'Natural skincare for sensitive skin'),
    idea('Khóa học online giảm 50% cuối tuần này', 'An online course at 50% off this weekend'),
  ],
  news: [
    idea('Tóm tắt tin công nghệ nổi bật trong tuần', "This week's top tech news in brief"),
    idea('Giá vàng và tỷ giá hôm nay', "Today's gold price and exchange rates"),
    idea('Thời tiết cuối tuần và cảnh báo mưa lớn', 'Weekend weather and heavy rain warnings'),
    idea('Điểm tin thể thao 60 giây', 'Sports news in 60 seconds'),
  ],
  financial: [
    idea('Phân tích kết quả kinh doanh quý gần nhất từ báo cáo dưới đây', "Analyse the latest quarter's results from the report below"),
    idea('Diễn biến giá vàng 12 tháng qua và các mốc chính', 'Gold price over the past 12 months and its key moments'),
    idea('So sánh biên lợi nhuận của ba doanh nghiệp cùng ngành', 'Compare the margins of three companies in one sector'),
  ],
  general: [
    idea('Câu chuyện truyền cảm hứng về sự kiên trì', 'An inspiring story about perseverance'),
    idea('Mẹo tiết kiệm thời gian khi làm việc', 'Time-saving tips at work'),
    idea('Khám phá một địa điểm du lịch ít người biết', 'Discover a little-known travel spot'),
    idea('Giải thích một khái niệm khó bằng ví dụ đời thường', 'Explain a hard idea with an everyday example'),
  ],
};

/** The sample ideas of a style's group. */
export function topicIdeas(style: string): TopicIdea[] {
  if (style === 'whiteboard_stream_hand') return IDEAS.whiteboard!;
  if (style === 'handdrawn_fast_doodle') return IDEAS.doodle!;
  if (style === 'apple_modern_motion') return IDEAS.modern!;
  if (style === 'dialogue_scene') return IDEAS.dialogue!;
  if (style === 'science_explainer') return IDEAS.science!;
  if (VOX_STYLES.includes(style)) return IDEAS.vox!;
  if (style === 'character_animation') return IDEAS.character!;
  if (ADVERTISING_STYLES.includes(style)) return IDEAS.advertising!;
  if (style === 'video_news_60s') return IDEAS.news!;
  if (style === 'financial_editorial_motion') return IDEAS.financial!;
  return IDEAS.general!;
}

/** The style's own example idea for the field's placeholder (none for the general group). */
export function exampleIdea(style: string): TopicIdea | null {
  const list = topicIdeas(style);
  return list === IDEAS.general ? null : list[0]!;
}
