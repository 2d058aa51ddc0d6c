/*
 * Runs the capture's textures, shaders and passes on a Vulkan 1.3 device, recording work into one
 * command buffer. Work is handed over lazily: gravando opens the recording, and enviar_e_esperar
 * submits it and blocks on a fence when the parameter blocks run out, something is read back or
 * uploaded, or a texture or shader is freed. Textures, shaders and queries live in three maps fed
 * by one id counter. Passes share one descriptor layout and take their parameters from one mapped
 * buffer. abrir has to succeed before other calls, and the destructor copes with a device that
 * opened only in part.
 */
#include "so/vulkan/placa_vulkan.hpp"

#include "so/vulkan/funcoes_vulkan.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "so/log.hpp"
#include "so/vulkan/escolha_da_placa.hpp"

namespace quelmo::so::vulkan {

namespace {

// The stride is larger than the block because dynamic uniform offsets must be multiples of a
// device limit that Vulkan caps at 256. Pass 0 writes at byte 0, pass 1 at 256, pass 2 at 512.
constexpr std::size_t BLOCO = 256;        // one 80-byte block per pass, at a safe uniform alignment
// Sizes both the parameter buffer and the descriptor pool, since a pass takes one block and one
// descriptor set. The two have to grow together.
constexpr std::size_t BLOCOS = 4096;      // passes recorded between two submissions
// Slots in the timestamp pool, and so the number of timestamp queries that can be alive at once.
// criar_consulta reports an error when none is left.
constexpr std::uint32_t CONSULTAS = 256;

std::string texto_do_vk(VkResult r) { return "VkResult " + std::to_string(static_cast<int>(r)); }

// Has to agree with bytes_do_texel: read-back buffers are sized from that function, while the
// device copies texels of the format given here. A new format needs an entry in both.
VkFormat formato_vk(FormatoDaPlaca f) {
  switch (f) {
    case FormatoDaPlaca::Bgra8: return VK_FORMAT_B8G8R8A8_UNORM;
    case FormatoDaPlaca::Rgba16f: return VK_FORMAT_R16G16B16A16_SFLOAT;
    case FormatoDaPlaca::R16f: return VK_FORMAT_R16_SFLOAT;
  }
  return VK_FORMAT_B8G8R8A8_UNORM;
}

// Bytes of one texel: 8 for four half floats, 2 for one, 4 for the rest. A 64×64 Rgba16f copy
// therefore takes 64 * 64 * 8 = 32768 bytes.
std::size_t bytes_do_texel(FormatoDaPlaca f) {
  return f == FormatoDaPlaca::Rgba16f ? 8 : f == FormatoDaPlaca::R16f ? 2 : 4;
}

// Inherits the function pointers privately, so the methods call Vulkan by its usual names while
// callers see only DispositivoDaPlaca. No method takes a lock and they share one command buffer,
// so calls on one object must not overlap.
class PlacaVulkan final : public DispositivoDaPlaca, private FuncoesVulkan {
 public:
  // Only stores the source. The work that can fail sits in abrir, which can return a reason.
  explicit PlacaVulkan(const FonteDoVulkan& fonte) : fonte_(fonte) {}
  ~PlacaVulkan() override;
  ResultadoDaPlaca<void> abrir(const IdentidadeDaPlaca& pedida);

  std::expected<IdDaPlaca, FalhaDoShader> criar_shader(std::string_view programa, std::string_view entrada,
                                                       EstagioDoShader estagio) override;
  ResultadoDaPlaca<IdDaPlaca> criar_textura(const DescricaoDeTextura& d, std::span<const std::byte> inicial,
                                            std::string_view papel) override;
  void liberar(IdDaPlaca id) override;
  void copiar(IdDaPlaca origem, Caixa caixa, IdDaPlaca destino) override;
  void copiar_mip(IdDaPlaca origem, std::uint32_t mip, IdDaPlaca destino) override;
  void desenhar(const PasseDePixel& p) override;
  void despachar(const PasseDeComputacao& p) override;
  void gerar_mips(IdDaPlaca textura) override;
  void limpar(IdDaPlaca alvo, std::array<float, 4> cor) override;
  ResultadoDaPlaca<std::vector<std::byte>> ler(IdDaPlaca textura) override;
  ResultadoDaPlaca<void> ler_em(IdDaPlaca textura, std::span<std::byte> destino) override;
  ResultadoDaPlaca<void> ler_imagem_em(IdDaPlaca imagem, Caixa caixa, std::span<std::byte> destino) override;
  ResultadoDaPlaca<IdDaPlaca> criar_consulta(TipoDeConsulta tipo) override;
  // Empty because a timestamp is a single point in time, written by terminar; there is no start to
  // record.
  void comecar(IdDaPlaca) override {}
  void terminar(IdDaPlaca consulta) override;
  LeituraDisjunta ler_disjunta(IdDaPlaca consulta) override;
  LeituraDeCarimbo ler_carimbo(IdDaPlaca consulta) override;

 private:
  // Holds either an image with its two views or a plain buffer, chosen by d.leitura, and never
  // both. Handles not made stay null, which lets liberar take apart an entry whose creation
  // stopped halfway.
  struct Imagem {
    DescricaoDeTextura d;
    // The resolved level count. d.mips may be 0, which asks for the full chain, so loops and range
    // checks must use this field instead.
    std::uint32_t mips = 1;
    VkImage imagem = VK_NULL_HANDLE;
    VkBuffer buffer = VK_NULL_HANDLE;  // read-back copies are plain buffers
    VkDeviceMemory memoria = VK_NULL_HANDLE;
    VkImageView vista = VK_NULL_HANDLE;      // all mips, sampled / storage
    VkImageView vista_alvo = VK_NULL_HANDLE;  // mip 0, colour attachment
  };
  // Compute shaders get their pipeline at creation. Pixel shaders keep just the module until a
  // draw tells the target format and blend, and vertex shaders are used only as a stage of those
  // pipelines.
  struct Shader {
    EstagioDoShader estagio;
    VkShaderModule modulo = VK_NULL_HANDLE;
    VkPipeline computacao = VK_NULL_HANDLE;
    // One pipeline for each pair of target format and blend this pixel shader was drawn with.
    // Drawing to a Bgra8 and then to an Rgba16f target with the same blend makes two entries.
    std::map<std::pair<VkFormat, int>, VkPipeline> graficos;
  };
  // indice is a slot of the timestamp pool and has meaning only for a Carimbo query. escrita turns
  // true in terminar, so that ler_carimbo does not ask the device about a slot that was never
  // written.
  struct Consulta {
    TipoDeConsulta tipo;
    std::uint32_t indice = 0;
    bool escrita = false;
  };

  std::optional<std::uint32_t> tipo_de_memoria(std::uint32_t bits, VkMemoryPropertyFlags quer) const;
  VkCommandBuffer gravando();
  void barreira();
  void enviar_e_esperar();
  // Waits for the recorded work and hands `usar` a read-back copy's bytes while they are mapped.
  template <class F>
  ResultadoDaPlaca<void> mapeada(IdDaPlaca textura, F&& usar);
  VkPipeline pipeline_grafico(Shader& s, VkFormat formato, MisturaDaPlaca mistura);
  VkDescriptorSet conjunto(const std::array<IdDaPlaca, 5>& origens, std::size_t n, IdDaPlaca saida,
                           const std::array<std::byte, 80>& parametros, std::uint32_t& deslocamento);
  // Null for an unknown id, and for the id of a shader or query. The pointer leads into a std::map
  // node, so adding other textures leaves it valid; freeing this id ends it.
  Imagem* imagem(IdDaPlaca id) {
    auto it = imagens_.find(id);
    return it == imagens_.end() ? nullptr : &it->second;
  }

  FonteDoVulkan fonte_;
  VkInstance instancia_ = VK_NULL_HANDLE;
  VkPhysicalDevice fisico_ = VK_NULL_HANDLE;
  VkDevice dispositivo_ = VK_NULL_HANDLE;
  VkQueue fila_ = VK_NULL_HANDLE;
  // Queue family used by both the queue and the command pool; a command buffer may only be
  // submitted to a queue of its pool's family.
  std::uint32_t familia_ = 0;
  // Read once in abrir and searched by tipo_de_memoria on each allocation.
  VkPhysicalDeviceMemoryProperties memorias_{};
  // Nanoseconds per timestamp tick, as the device reports it.
  float periodo_ns_ = 1;
  VkCommandPool pool_ = VK_NULL_HANDLE;
  VkCommandBuffer comandos_ = VK_NULL_HANDLE;
  // True from vkBeginCommandBuffer until the submission. It is what tells liberar and the
  // destructor whether there is work to flush first.
  bool gravando_ = false;
  VkFence cerca_ = VK_NULL_HANDLE;
  VkDescriptorSetLayout layout_conjunto_ = VK_NULL_HANDLE;
  VkPipelineLayout layout_ = VK_NULL_HANDLE;
  VkDescriptorPool descritores_ = VK_NULL_HANDLE;
  VkSampler amostrador_ = VK_NULL_HANDLE;
  VkBuffer parametros_ = VK_NULL_HANDLE;
  VkDeviceMemory memoria_parametros_ = VK_NULL_HANDLE;
  std::byte* parametros_mapeados_ = nullptr;
  // Index of the next free parameter block, and also the number of descriptor sets taken since the
  // last submission. enviar_e_esperar sets it back to 0 together with the pool reset.
  std::size_t blocos_usados_ = 0;
  VkQueryPool consultas_ = VK_NULL_HANDLE;
  // Free timestamp slots, used as a stack: criar_consulta pops one and liberar pushes it back.
  std::vector<std::uint32_t> indices_livres_;
  IdDaPlaca vazia_ = 0;  // 1×1 stand-in for empty slots
  // VK_EXT_external_memory_host: the caller's memory taken in as a buffer for one copy.
  PFN_vkGetMemoryHostPointerPropertiesEXT memoria_do_host_ = nullptr;
  // Granularity to which ler_imagem_em widens the caller's memory. It stays 0 when the extension
  // is missing, but then memoria_do_host_ is null and that method returns before dividing by it.
  VkDeviceSize alinhamento_do_host_ = 0;
  // Starts at 1 so that 0 can mean "nothing here", which is how conjunto reads an empty slot. The
  // three maps share the counter, so one id names one object and liberar needs no type.
  IdDaPlaca proximo_ = 1;
  std::map<IdDaPlaca, Imagem> imagens_;
  std::map<IdDaPlaca, Shader> shaders_;
  std::map<IdDaPlaca, Consulta> consultas_mapa_;
};

// Builds in dependency order: loader calls, instance, device choice, logical device, then the
// objects shared by the passes. An early return leaves what was made so far in the members, and
// the destructor cleans it up.
ResultadoDaPlaca<void> PlacaVulkan::abrir(const IdentidadeDaPlaca& pedida) {
  const auto obter = [&](VkInstance i, const char* nome) { return fonte_.obter(i, nome); };
#define QUELMO_VK_CARREGAR(f) f = reinterpret_cast<PFN_##f>(obter(VK_NULL_HANDLE, #f));
  // vkCreateInstance is fetched with a null instance because none exists yet. The calls of the
  // second list need a real instance, hence the two lists.
  QUELMO_VK_GLOBAIS(QUELMO_VK_CARREGAR)
#undef QUELMO_VK_CARREGAR
  if (!vkCreateInstance) return std::unexpected("sem Vulkan: o carregador não tem vkCreateInstance");
  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = "quelmo";
  // Asks for 1.3 because dynamic rendering and host query reset are used as core features, not as
  // extensions.
  app.apiVersion = VK_API_VERSION_1_3;
  VkInstanceCreateInfo ii{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  ii.pApplicationInfo = &app;
  if (auto r = vkCreateInstance(&ii, nullptr, &instancia_); r != VK_SUCCESS) {
    return std::unexpected("sem Vulkan: " + texto_do_vk(r));
  }
  bool completo = true;
// Goes through the whole list and remembers if a pointer was missing, so the destructor can still
// find vkDestroyInstance when some other call was absent.
#define QUELMO_VK_CARREGAR(f)                                   \
  f = reinterpret_cast<PFN_##f>(obter(instancia_, #f)); \
  completo = completo && f != nullptr;
  QUELMO_VK_DA_INSTANCIA(QUELMO_VK_CARREGAR)
#undef QUELMO_VK_CARREGAR
  // A loader older than 1.3 lacks some; the instance is then all that was made.
  if (!completo) return std::unexpected("sem Vulkan 1.3: o carregador não tem todas as chamadas");
  std::uint32_t n = 0;
  vkEnumeratePhysicalDevices(instancia_, &n, nullptr);
  if (n == 0) return std::unexpected("sem placa Vulkan");
  std::vector<VkPhysicalDevice> fisicos(n);
  vkEnumeratePhysicalDevices(instancia_, &n, fisicos.data());
  std::vector<DispositivoVisto> vistos;
  // vistos is filled in the order of fisicos, so the index that escolher_dispositivo returns is
  // valid in both. Skipping a device here would shift it and open the wrong card.
  for (VkPhysicalDevice f : fisicos) {
    VkPhysicalDeviceIDProperties ids{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES};
    VkPhysicalDeviceProperties2 p2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
    // Chaining ids makes the one call below fill both the general properties and the LUID and
    // UUID.
    p2.pNext = &ids;
    vkGetPhysicalDeviceProperties2(f, &p2);
    DispositivoVisto v{p2.properties.deviceName, ids.deviceLUIDValid == VK_TRUE};
    std::memcpy(v.luid.data(), ids.deviceLUID, v.luid.size());
    std::memcpy(v.uuid.data(), ids.deviceUUID, v.uuid.size());
    vistos.push_back(std::move(v));
  }
  const auto escolha = escolher_dispositivo(vistos, pedida);
  if (!escolha) return std::unexpected("sem placa Vulkan");
  // A warning is logged only when the caller named an adapter and it was not found. Taking the
  // first device because no identity was given is normal and goes out as information.
  if (escolha->casou || (!pedida.luid && !pedida.uuid)) {
    base::log_info(escolha->linha);
  } else {
    base::log_aviso(escolha->linha);
  }
  fisico_ = fisicos[escolha->indice];
  VkPhysicalDeviceProperties props;
  vkGetPhysicalDeviceProperties(fisico_, &props);
  periodo_ns_ = props.limits.timestampPeriod;
  vkGetPhysicalDeviceMemoryProperties(fisico_, &memorias_);
  std::uint32_t nf = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(fisico_, &nf, nullptr);
  std::vector<VkQueueFamilyProperties> familias(nf);
  vkGetPhysicalDeviceQueueFamilyProperties(fisico_, &nf, familias.data());
  bool achou = false;
  for (std::uint32_t i = 0; i < nf; ++i) {
    // Both bits must be in the same family, since draws and dispatches go into one command buffer
    // on one queue. Such a family also accepts transfers, so copies need no other queue.
    if ((familias[i].queueFlags & (VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT)) ==
        (VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT)) {
      familia_ = i;
      achou = true;
      break;
    }
  }
  if (!achou) return std::unexpected("sem fila gráfica");
  const float prioridade = 1;
  VkDeviceQueueCreateInfo qi{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  qi.queueFamilyIndex = familia_;
  qi.queueCount = 1;
  qi.pQueuePriorities = &prioridade;
  // The features the methods lean on: dynamicRendering lets desenhar work without render pass
  // objects, hostQueryReset allows vkResetQueryPool from the CPU, and the storage write feature
  // lets a compute shader write an output image declared without a format. Device creation fails
  // if one is missing.
  VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
  f13.dynamicRendering = VK_TRUE;
  VkPhysicalDeviceFeatures2 f2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  VkPhysicalDeviceVulkan12Features f12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
  f12.hostQueryReset = VK_TRUE;
  f13.pNext = &f12;
  f2.pNext = &f13;
  f2.features.shaderStorageImageWriteWithoutFormat = VK_TRUE;
  VkDeviceCreateInfo di{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  // f2 leads to f13 and that to f12. With VkPhysicalDeviceFeatures2 in the chain, pEnabledFeatures
  // has to stay null, as it does here.
  di.pNext = &f2;
  di.queueCreateInfoCount = 1;
  di.pQueueCreateInfos = &qi;
  std::uint32_t ne = 0;
  vkEnumerateDeviceExtensionProperties(fisico_, nullptr, &ne, nullptr);
  std::vector<VkExtensionProperties> extensoes(ne);
  vkEnumerateDeviceExtensionProperties(fisico_, nullptr, &ne, extensoes.data());
  const char* memoria_do_host = VK_EXT_EXTERNAL_MEMORY_HOST_EXTENSION_NAME;
  // The extension is optional. Without it the device still opens and only ler_imagem_em refuses to
  // work.
  const bool com_memoria_do_host = std::any_of(extensoes.begin(), extensoes.end(), [&](const VkExtensionProperties& e) {
    return std::strcmp(e.extensionName, memoria_do_host) == 0;
  });
  if (com_memoria_do_host) {
    di.enabledExtensionCount = 1;
    di.ppEnabledExtensionNames = &memoria_do_host;
  }
  if (auto r = vkCreateDevice(fisico_, &di, nullptr, &dispositivo_); r != VK_SUCCESS) {
    return std::unexpected("a placa não criou o dispositivo: " + texto_do_vk(r));
  }
  vkGetDeviceQueue(dispositivo_, familia_, 0, &fila_);
  // Fetched apart from the list of required calls, where a null pointer would make abrir fail on a
  // device without the extension.
  if (com_memoria_do_host) {
    memoria_do_host_ = reinterpret_cast<PFN_vkGetMemoryHostPointerPropertiesEXT>(
        vkGetDeviceProcAddr(dispositivo_, "vkGetMemoryHostPointerPropertiesEXT"));
    VkPhysicalDeviceExternalMemoryHostPropertiesEXT hp{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTERNAL_MEMORY_HOST_PROPERTIES_EXT};
    VkPhysicalDeviceProperties2 pp{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
    pp.pNext = &hp;
    vkGetPhysicalDeviceProperties2(fisico_, &pp);
    // Some drivers leave the limit at zero; a page is what any of them can take.
    alinhamento_do_host_ = std::max<VkDeviceSize>(hp.minImportedHostPointerAlignment, 4096);
  }
  VkCommandPoolCreateInfo pi{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  // Lets enviar_e_esperar reset the one command buffer by itself and record into it again.
  pi.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  pi.queueFamilyIndex = familia_;
  vkCreateCommandPool(dispositivo_, &pi, nullptr, &pool_);
  VkCommandBufferAllocateInfo ai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  ai.commandPool = pool_;
  ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  ai.commandBufferCount = 1;
  vkAllocateCommandBuffers(dispositivo_, &ai, &comandos_);
  VkFenceCreateInfo fi{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
  // Made unsignalled, the state vkQueueSubmit requires. enviar_e_esperar brings it back to that
  // state after each wait.
  vkCreateFence(dispositivo_, &fi, nullptr, &cerca_);

  // One layout for draws and dispatches: bindings 0 to 4 are source images, and 5 to 7 are the
  // sampler, the parameter block and the output image, placed by the LIGACAO constants. The
  // shaders must use the same numbers, and conjunto must write the same types.
  VkDescriptorSetLayoutBinding ligacoes[8]{};
  for (std::uint32_t i = 0; i < 8; ++i) {
    ligacoes[i].binding = i;
    ligacoes[i].descriptorCount = 1;
    ligacoes[i].stageFlags = VK_SHADER_STAGE_ALL;
    ligacoes[i].descriptorType = i < 5 ? VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE
                                 : i == LIGACAO_AMOSTRADOR ? VK_DESCRIPTOR_TYPE_SAMPLER
                                 : i == LIGACAO_PARAMETROS ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC
                                                           : VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
  }
  VkDescriptorSetLayoutCreateInfo li{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  li.bindingCount = 8;
  li.pBindings = ligacoes;
  vkCreateDescriptorSetLayout(dispositivo_, &li, nullptr, &layout_conjunto_);
  VkPipelineLayoutCreateInfo pli{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  pli.setLayoutCount = 1;
  pli.pSetLayouts = &layout_conjunto_;
  vkCreatePipelineLayout(dispositivo_, &pli, nullptr, &layout_);
  // Room for BLOCOS full sets, five source images each: 5 * 4096 = 20480 sampled images. A binding
  // added to the layout needs its share here too.
  const VkDescriptorPoolSize tamanhos[] = {{VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 5 * BLOCOS},
                                           {VK_DESCRIPTOR_TYPE_SAMPLER, BLOCOS},
                                           {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, BLOCOS},
                                           {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, BLOCOS}};
  VkDescriptorPoolCreateInfo dpi{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  dpi.maxSets = BLOCOS;
  dpi.poolSizeCount = 4;
  dpi.pPoolSizes = tamanhos;
  vkCreateDescriptorPool(dispositivo_, &dpi, nullptr, &descritores_);
  VkSamplerCreateInfo si{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  // Linear filtering with clamped edges for all passes. The unclamped maxLod leaves the whole mip
  // chain within reach of the shaders.
  si.magFilter = si.minFilter = VK_FILTER_LINEAR;
  si.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
  si.addressModeU = si.addressModeV = si.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  si.maxLod = VK_LOD_CLAMP_NONE;
  vkCreateSampler(dispositivo_, &si, nullptr, &amostrador_);
  VkBufferCreateInfo bi{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  // 256 * 4096 = 1048576 bytes, one block for each pass that can be recorded before a submission.
  bi.size = BLOCO * BLOCOS;
  bi.usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  vkCreateBuffer(dispositivo_, &bi, nullptr, &parametros_);
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(dispositivo_, parametros_, &req);
  // Coherent memory means that conjunto can write through the mapped pointer without flushing
  // ranges.
  const auto tipo = tipo_de_memoria(req.memoryTypeBits,
                                    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
  if (!tipo) return std::unexpected("buffer de parâmetros");
  VkMemoryAllocateInfo mi{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  mi.allocationSize = req.size;
  mi.memoryTypeIndex = *tipo;
  vkAllocateMemory(dispositivo_, &mi, nullptr, &memoria_parametros_);
  vkBindBufferMemory(dispositivo_, parametros_, memoria_parametros_, 0);
  void* p = nullptr;
  // Mapped once and left so for the life of the device. Freeing the memory in the destructor also
  // ends the mapping.
  vkMapMemory(dispositivo_, memoria_parametros_, 0, VK_WHOLE_SIZE, 0, &p);
  parametros_mapeados_ = static_cast<std::byte*>(p);
  VkQueryPoolCreateInfo qpi{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
  qpi.queryType = VK_QUERY_TYPE_TIMESTAMP;
  qpi.queryCount = CONSULTAS;
  vkCreateQueryPool(dispositivo_, &qpi, nullptr, &consultas_);
  // Pushed from 255 down to 0, so the first query created pops slot 0.
  for (std::uint32_t i = CONSULTAS; i > 0; --i) indices_livres_.push_back(i - 1);
  // Eight zero bytes are one Rgba16f texel, the whole content of the 1×1 texture.
  const std::byte zero[8]{};
  // Made last because criar_textura records, submits and waits, so it needs the command buffer,
  // fence and descriptor pool. escrita is set so that this texture can also fill the storage
  // binding when a pass has no output.
  auto vazia = criar_textura({.largura = 1, .altura = 1, .formato = FormatoDaPlaca::Rgba16f, .escrita = true},
                             zero, "vazia");
  if (!vazia) return std::unexpected(vazia.error());
  vazia_ = *vazia;
  return {};
}

PlacaVulkan::~PlacaVulkan() {
  // With no logical device, the instance is the only thing that can exist. vkDestroyInstance is
  // tested too, as abrir may have stopped before it was loaded.
  if (!dispositivo_) {
    if (instancia_ && vkDestroyInstance) vkDestroyInstance(instancia_, nullptr);
    return;
  }
  // Recorded work refers to the objects destroyed below, so it is finished first. liberar erases
  // the entry it is given, which is why the two loops take the first element until the map is
  // empty.
  if (gravando_) enviar_e_esperar();
  vkDeviceWaitIdle(dispositivo_);
  while (!imagens_.empty()) liberar(imagens_.begin()->first);
  while (!shaders_.empty()) liberar(shaders_.begin()->first);
  // Queries need no loop of their own, since their slots go with the pool. Likewise, descriptor
  // sets and the command buffer go with their pools. Children come before the device, and the
  // device before the instance.
  vkDestroyQueryPool(dispositivo_, consultas_, nullptr);
  vkDestroyBuffer(dispositivo_, parametros_, nullptr);
  vkFreeMemory(dispositivo_, memoria_parametros_, nullptr);
  vkDestroySampler(dispositivo_, amostrador_, nullptr);
  vkDestroyDescriptorPool(dispositivo_, descritores_, nullptr);
  vkDestroyPipelineLayout(dispositivo_, layout_, nullptr);
  vkDestroyDescriptorSetLayout(dispositivo_, layout_conjunto_, nullptr);
  vkDestroyFence(dispositivo_, cerca_, nullptr);
  vkDestroyCommandPool(dispositivo_, pool_, nullptr);
  vkDestroyDevice(dispositivo_, nullptr);
  vkDestroyInstance(instancia_, nullptr);
}

// Returns the first type that the resource allows and that has all the wanted flags. With bits =
// 0b0110, type 0 is skipped and types 1 and 2 are tested in that order. Passing 0 as quer accepts
// the first allowed type.
std::optional<std::uint32_t> PlacaVulkan::tipo_de_memoria(std::uint32_t bits, VkMemoryPropertyFlags quer) const {
  for (std::uint32_t i = 0; i < memorias_.memoryTypeCount; ++i) {
    if ((bits & (1u << i)) && (memorias_.memoryTypes[i].propertyFlags & quer) == quer) return i;
  }
  return std::nullopt;
}

// Methods get the command buffer through here, and the first request after a submission opens a
// new recording. When the parameter blocks are used up it submits, waits and calls itself once
// more; that second call finds gravando_ false and simply begins again.
VkCommandBuffer PlacaVulkan::gravando() {
  if (!gravando_) {
    VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(comandos_, &bi);
    gravando_ = true;
  } else if (blocos_usados_ >= BLOCOS) {
    enviar_e_esperar();
    return gravando();
  }
  return comandos_;
}

// Every image lives in the general layout; one full barrier between operations is what "nothing stays
// bound after a pass" needs here.
void PlacaVulkan::barreira() {
  // Only writes are listed as the source, because earlier reads leave nothing to make visible.
  // Later reads and writes both wait, so an operation may read or overwrite what the one before it
  // produced.
  VkMemoryBarrier mb{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
  mb.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
  mb.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  vkCmdPipelineBarrier(gravando(), VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &mb,
                       0, nullptr, 0, nullptr);
}

// Submits the recording and blocks until the device is done, or returns at once if nothing was
// recorded. Afterwards the CPU may read mapped copies, destroy objects and reuse parameter blocks,
// which is why other methods call it before doing so.
void PlacaVulkan::enviar_e_esperar() {
  if (!gravando_) return;
  vkEndCommandBuffer(comandos_);
  gravando_ = false;
  VkSubmitInfo si{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  si.commandBufferCount = 1;
  si.pCommandBuffers = &comandos_;
  vkQueueSubmit(fila_, 1, &si, cerca_);
  // The resets below are only allowed once the device has finished with the command buffer and its
  // descriptor sets, so they must stay after this wait.
  vkWaitForFences(dispositivo_, 1, &cerca_, VK_TRUE, UINT64_MAX);
  vkResetFences(dispositivo_, 1, &cerca_);
  vkResetCommandBuffer(comandos_, 0);
  // Returns the sets to the pool in one go, so a set from conjunto is valid only until the next
  // submission. The block counter goes to 0 here for the same reason: the old parameters have been
  // consumed.
  vkResetDescriptorPool(dispositivo_, descritores_, 0);
  blocos_usados_ = 0;
}

// Compiles to SPIR-V, wraps it in a module and, for compute, builds the pipeline at once, so a
// compute pipeline error comes out here. Pixel shaders wait for pipeline_grafico, which knows the
// target format and blend.
std::expected<IdDaPlaca, FalhaDoShader> PlacaVulkan::criar_shader(std::string_view programa, std::string_view entrada,
                                                                  EstagioDoShader estagio) {
  if (!fonte_.compilar) return std::unexpected(FalhaDoShader{false, "E_FAIL", "sem compilador de shaders"});
  auto compilado = fonte_.compilar(programa, entrada, estagio);
  if (!compilado) return std::unexpected(std::move(compilado.error()));
  const SpirV& spirv = *compilado;
  VkShaderModuleCreateInfo mi{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  // Vulkan wants bytes, while SPIR-V is held as 32-bit words: 100 words give 400.
  mi.codeSize = spirv.size() * 4;
  mi.pCode = spirv.data();
  Shader s{estagio};
  if (auto r = vkCreateShaderModule(dispositivo_, &mi, nullptr, &s.modulo); r != VK_SUCCESS) {
    return std::unexpected(FalhaDoShader{true, texto_do_vk(r), {}});
  }
  if (estagio == EstagioDoShader::Computacao) {
    VkComputePipelineCreateInfo ci{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    // The name is "main" whatever entrada says, because entrada is only used by the compiler. The
    // compiler must therefore emit its entry point under that name.
    ci.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0, VK_SHADER_STAGE_COMPUTE_BIT, s.modulo,
                "main", nullptr};
    ci.layout = layout_;
    if (auto r = vkCreateComputePipelines(dispositivo_, VK_NULL_HANDLE, 1, &ci, nullptr, &s.computacao);
        r != VK_SUCCESS) {
      // s is not in shaders_ yet, so liberar could not reach the module and it has to be destroyed
      // here.
      vkDestroyShaderModule(dispositivo_, s.modulo, nullptr);
      return std::unexpected(FalhaDoShader{true, texto_do_vk(r), {}});
    }
  }
  const IdDaPlaca id = proximo_++;
  shaders_[id] = std::move(s);
  return id;
}

// Gives the pipeline for this pixel shader, format and blend from the cache, or builds it at the
// first draw that needs it. The vertex stage is not passed in but taken from shaders_, so a vertex
// shader must exist by then; without one the result is null and desenhar skips the pass.
VkPipeline PlacaVulkan::pipeline_grafico(Shader& s, VkFormat formato, MisturaDaPlaca mistura) {
  const auto chave = std::pair{formato, static_cast<int>(mistura)};
  if (auto it = s.graficos.find(chave); it != s.graficos.end()) return it->second;
  Shader* vs = nullptr;
  for (auto& [id, outro] : shaders_) {
    if (outro.estagio == EstagioDoShader::Vertice) vs = &outro;
  }
  if (!vs) return VK_NULL_HANDLE;
  VkPipelineShaderStageCreateInfo estagios[2] = {
      {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0, VK_SHADER_STAGE_VERTEX_BIT, vs->modulo, "main",
       nullptr},
      {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0, VK_SHADER_STAGE_FRAGMENT_BIT, s.modulo, "main",
       nullptr}};
  // Left empty, as no vertex buffer is bound. The vertex shader has to derive its three positions
  // from the vertex index.
  VkPipelineVertexInputStateCreateInfo vi{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  VkPipelineInputAssemblyStateCreateInfo ia{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  ia.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  VkPipelineViewportStateCreateInfo vp{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  // Only the counts are fixed here. The rectangles are dynamic state set in desenhar, so a new
  // viewport size needs no new pipeline.
  vp.viewportCount = vp.scissorCount = 1;
  VkPipelineRasterizationStateCreateInfo rs{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  rs.polygonMode = VK_POLYGON_MODE_FILL;
  // Without culling, the winding order of the triangle does not matter.
  rs.cullMode = VK_CULL_MODE_NONE;
  rs.lineWidth = 1;
  VkPipelineMultisampleStateCreateInfo ms{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  ms.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
  VkPipelineColorBlendAttachmentState cor{};
  cor.colorWriteMask = 0xF;
  // Source plus destination times (1 - source alpha). A premultiplied source of 0.5 with alpha 0.5
  // over 1.0 gives 0.5 + 1.0 * 0.5 = 1.0. Other values of mistura leave blending off, and the
  // source replaces the target.
  if (mistura == MisturaDaPlaca::Premultiplicada) {
    cor.blendEnable = VK_TRUE;
    cor.srcColorBlendFactor = cor.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
    cor.dstColorBlendFactor = cor.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    cor.colorBlendOp = cor.alphaBlendOp = VK_BLEND_OP_ADD;
  }
  VkPipelineColorBlendStateCreateInfo cb{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  cb.attachmentCount = 1;
  cb.pAttachments = &cor;
  const VkDynamicState dinamicos[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  VkPipelineDynamicStateCreateInfo ds{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  ds.dynamicStateCount = 2;
  ds.pDynamicStates = dinamicos;
  // Stands where a render pass would. The format must equal that of the attachment bound in
  // desenhar, which is why it is part of the cache key.
  VkPipelineRenderingCreateInfo ri{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  ri.colorAttachmentCount = 1;
  ri.pColorAttachmentFormats = &formato;
  VkGraphicsPipelineCreateInfo gi{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  gi.pNext = &ri;
  gi.stageCount = 2;
  gi.pStages = estagios;
  gi.pVertexInputState = &vi;
  gi.pInputAssemblyState = &ia;
  gi.pViewportState = &vp;
  gi.pRasterizationState = &rs;
  gi.pMultisampleState = &ms;
  gi.pColorBlendState = &cb;
  gi.pDynamicState = &ds;
  gi.layout = layout_;
  VkPipeline p = VK_NULL_HANDLE;
  vkCreateGraphicsPipelines(dispositivo_, VK_NULL_HANDLE, 1, &gi, nullptr, &p);
  s.graficos[chave] = p;
  return p;
}

// Makes a mappable buffer when d.leitura is set, otherwise an image that is moved to the general
// layout, cleared and optionally filled. A read-back copy returns early, with no views and with
// inicial ignored. The upload path calls this method again for its temporary buffer, and that
// early return is what ends the recursion.
ResultadoDaPlaca<IdDaPlaca> PlacaVulkan::criar_textura(const DescricaoDeTextura& d, std::span<const std::byte> inicial,
                                                       std::string_view) {
  Imagem im{d};
  const std::uint32_t maior = std::max(d.largura, d.altura);
  // Zero asks for the full chain: for 1920×1080, bit_width(1920) = 11 levels, down to 1×1. The
  // inner max keeps the count at 1 or more.
  im.mips = d.mips == 0 ? static_cast<std::uint32_t>(std::bit_width(std::max(maior, 1u))) : d.mips;
  VkMemoryRequirements req;
  VkMemoryPropertyFlags quer = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
  if (d.leitura) {
    VkBufferCreateInfo bi{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    // Rows are packed without padding, the layout that mapeada assumes. Widening to size_t first
    // keeps the product out of 32-bit arithmetic: 1920 * 1080 * 4 = 8294400 bytes.
    bi.size = std::size_t{d.largura} * d.altura * bytes_do_texel(d.formato);
    bi.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    if (auto r = vkCreateBuffer(dispositivo_, &bi, nullptr, &im.buffer); r != VK_SUCCESS) {
      return std::unexpected(texto_do_vk(r));
    }
    vkGetBufferMemoryRequirements(dispositivo_, im.buffer, &req);
    quer = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  } else {
    VkImageCreateInfo ii{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    ii.imageType = VK_IMAGE_TYPE_2D;
    ii.format = formato_vk(d.formato);
    ii.extent = {d.largura, d.altura, 1};
    ii.mipLevels = im.mips;
    ii.arrayLayers = 1;
    ii.samples = VK_SAMPLE_COUNT_1_BIT;
    ii.tiling = VK_IMAGE_TILING_OPTIMAL;
    // Sampling and copies in both directions are allowed for every image, since gerar_mips, limpar
    // and the copy methods depend on them. Attachment and storage use are added only on request,
    // and desenhar and conjunto check the same flags before using a texture that way.
    ii.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    if (d.alvo) ii.usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if (d.escrita) ii.usage |= VK_IMAGE_USAGE_STORAGE_BIT;
    if (auto r = vkCreateImage(dispositivo_, &ii, nullptr, &im.imagem); r != VK_SUCCESS) {
      return std::unexpected(texto_do_vk(r));
    }
    vkGetImageMemoryRequirements(dispositivo_, im.imagem, &req);
  }
  auto tipo = tipo_de_memoria(req.memoryTypeBits, quer);
  // The wanted flags are a preference. If no allowed type has them, the first type the resource
  // accepts is taken.
  if (!tipo) tipo = tipo_de_memoria(req.memoryTypeBits, 0);
  VkMemoryAllocateInfo mi{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  mi.allocationSize = req.size;
  mi.memoryTypeIndex = tipo.value_or(0);
  const IdDaPlaca id = proximo_++;
  // Stored before the allocation so that liberar can destroy the buffer or image if the allocation
  // fails.
  imagens_[id] = im;
  Imagem& ref = imagens_[id];
  if (auto r = vkAllocateMemory(dispositivo_, &mi, nullptr, &ref.memoria); r != VK_SUCCESS) {
    liberar(id);
    return std::unexpected(texto_do_vk(r));
  }
  if (d.leitura) {
    vkBindBufferMemory(dispositivo_, ref.buffer, ref.memoria, 0);
    return id;
  }
  vkBindImageMemory(dispositivo_, ref.imagem, ref.memoria, 0);
  VkImageViewCreateInfo vi{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  vi.image = ref.imagem;
  vi.viewType = VK_IMAGE_VIEW_TYPE_2D;
  vi.format = formato_vk(d.formato);
  vi.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, ref.mips, 0, 1};
  vkCreateImageView(dispositivo_, &vi, nullptr, &ref.vista);
  // A colour attachment or storage image addresses a single level, so this second view covers mip
  // 0 alone while the first covers the whole chain.
  vi.subresourceRange.levelCount = 1;
  vkCreateImageView(dispositivo_, &vi, nullptr, &ref.vista_alvo);
  // Into the general layout once, with its first contents.
  auto cmd = gravando();
  VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  // An undefined old layout discards the contents, which costs nothing because the clear below
  // writes all levels.
  b.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  b.newLayout = VK_IMAGE_LAYOUT_GENERAL;
  b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = ref.imagem;
  b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, ref.mips, 0, 1};
  b.dstAccessMask = VK_ACCESS_MEMORY_WRITE_BIT | VK_ACCESS_MEMORY_READ_BIT;
  vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0,
                       nullptr, 1, &b);
  // New textures start at zero, as the passes expect of a mask nothing has written yet.
  const VkClearColorValue zero{};
  vkCmdClearColorImage(cmd, ref.imagem, VK_IMAGE_LAYOUT_GENERAL, &zero, 1, &b.subresourceRange);
  barreira();
  if (!inicial.empty()) {
    // A host-visible buffer carries the first contents; freed after the submission below.
    auto temp = criar_textura({.largura = d.largura, .altura = d.altura, .formato = d.formato, .leitura = true}, {},
                              "inicial");
    if (temp) {
      Imagem& t = imagens_[*temp];
      void* p = nullptr;
      vkMapMemory(dispositivo_, t.memoria, 0, VK_WHOLE_SIZE, 0, &p);
      // Input longer than mip 0 is cut at the size of the buffer.
      std::memcpy(p, inicial.data(), std::min<std::size_t>(inicial.size(), std::size_t{d.largura} * d.altura *
                                                                             bytes_do_texel(d.formato)));
      vkUnmapMemory(dispositivo_, t.memoria);
      Imagem& alvo = imagens_[id];
      VkBufferImageCopy c{};
      // Only mip 0 receives the contents. Lower levels keep their zeros until gerar_mips is
      // called.
      c.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
      c.imageExtent = {d.largura, d.altura, 1};
      barreira();
      vkCmdCopyBufferToImage(gravando(), t.buffer, alvo.imagem, VK_IMAGE_LAYOUT_GENERAL, 1, &c);
      barreira();
      // The temporary buffer must outlive the copy, so the work is finished before it is freed. A
      // texture created with contents therefore always costs a submission and a wait.
      enviar_e_esperar();
      liberar(*temp);
    }
  }
  return id;
}

// Works for textures, shaders and queries alike and ignores an unknown id, 0 included. Freeing a
// texture or shader flushes the recording first, since commands in it may still refer to the
// object; freeing many of them between passes costs at most one wait for each stretch of recorded
// work.
void PlacaVulkan::liberar(IdDaPlaca id) {
  if (auto it = imagens_.find(id); it != imagens_.end()) {
    if (gravando_) enviar_e_esperar();
    auto& im = it->second;
    // Views go before their image, and the memory last. The tests let through entries that hold
    // only some of the handles.
    if (im.vista) vkDestroyImageView(dispositivo_, im.vista, nullptr);
    if (im.vista_alvo) vkDestroyImageView(dispositivo_, im.vista_alvo, nullptr);
    if (im.imagem) vkDestroyImage(dispositivo_, im.imagem, nullptr);
    if (im.buffer) vkDestroyBuffer(dispositivo_, im.buffer, nullptr);
    if (im.memoria) vkFreeMemory(dispositivo_, im.memoria, nullptr);
    imagens_.erase(it);
    return;
  }
  if (auto it = shaders_.find(id); it != shaders_.end()) {
    if (gravando_) enviar_e_esperar();
    for (auto& [chave, p] : it->second.graficos) vkDestroyPipeline(dispositivo_, p, nullptr);
    if (it->second.computacao) vkDestroyPipeline(dispositivo_, it->second.computacao, nullptr);
    vkDestroyShaderModule(dispositivo_, it->second.modulo, nullptr);
    shaders_.erase(it);
    return;
  }
  if (auto it = consultas_mapa_.find(id); it != consultas_mapa_.end()) {
    // Only a Carimbo query owns a slot in the pool. Returning one for another type would put a
    // duplicate of slot 0 on the stack.
    if (it->second.tipo == TipoDeConsulta::Carimbo) indices_livres_.push_back(it->second.indice);
    consultas_mapa_.erase(it);
  }
}

// Copies the box from mip 0 of the source to the top left corner of the destination, an image or a
// read-back buffer. The right and bottom edges are exclusive: from 10 to 110 across and 20 to 70
// down is 100×50 texels. The box must lie inside the source and fit the destination, and texel
// sizes must match.
void PlacaVulkan::copiar(IdDaPlaca origem, Caixa caixa, IdDaPlaca destino) {
  Imagem* de = imagem(origem);
  Imagem* para = imagem(destino);
  if (!de || !para || !de->imagem) return;
  barreira();
  const VkExtent3D extensao{caixa.direita - caixa.esquerda, caixa.base - caixa.topo, 1};
  if (para->buffer) {
    VkBufferImageCopy c{};
    c.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    c.imageOffset = {static_cast<std::int32_t>(caixa.esquerda), static_cast<std::int32_t>(caixa.topo), 0};
    c.imageExtent = extensao;
    // Keeps the buffer's rows as far apart as the destination is wide. With a 100-texel box and a
    // 128-texel destination, rows start 128 texels apart, where a reader of the mapped bytes
    // expects them.
    c.bufferRowLength = para->d.largura;
    vkCmdCopyImageToBuffer(gravando(), de->imagem, VK_IMAGE_LAYOUT_GENERAL, para->buffer, 1, &c);
  } else {
    VkImageCopy c{};
    c.srcSubresource = c.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    c.srcOffset = {static_cast<std::int32_t>(caixa.esquerda), static_cast<std::int32_t>(caixa.topo), 0};
    c.extent = extensao;
    vkCmdCopyImage(gravando(), de->imagem, VK_IMAGE_LAYOUT_GENERAL, para->imagem, VK_IMAGE_LAYOUT_GENERAL, 1, &c);
  }
  barreira();
}

// Copies one whole level into mip 0 of the destination. Level 3 of a 1920×1080 texture is 240×135.
// The max keeps a side at 1 when the shift would make it 0, and a level beyond the chain is
// ignored.
void PlacaVulkan::copiar_mip(IdDaPlaca origem, std::uint32_t mip, IdDaPlaca destino) {
  Imagem* de = imagem(origem);
  Imagem* para = imagem(destino);
  if (!de || !para || !de->imagem || mip >= de->mips) return;
  const VkExtent3D extensao{std::max(1u, de->d.largura >> mip), std::max(1u, de->d.altura >> mip), 1};
  barreira();
  if (para->buffer) {
    // With no row length given, rows are packed at the width of the level, so the destination
    // should be created with that same width.
    VkBufferImageCopy c{};
    c.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, mip, 0, 1};
    c.imageExtent = extensao;
    vkCmdCopyImageToBuffer(gravando(), de->imagem, VK_IMAGE_LAYOUT_GENERAL, para->buffer, 1, &c);
  } else {
    VkImageCopy c{};
    c.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, mip, 0, 1};
    c.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    c.extent = extensao;
    vkCmdCopyImage(gravando(), de->imagem, VK_IMAGE_LAYOUT_GENERAL, para->imagem, VK_IMAGE_LAYOUT_GENERAL, 1, &c);
  }
  barreira();
}

// Gathers what one pass reads and writes: it stores the parameters in a fresh block, allocates a
// descriptor set and fills all eight bindings. The block's position comes back in deslocamento, to
// be passed when the set is bound.
VkDescriptorSet PlacaVulkan::conjunto(const std::array<IdDaPlaca, 5>& origens, std::size_t n, IdDaPlaca saida,
                                      const std::array<std::byte, 80>& parametros, std::uint32_t& deslocamento) {
  // Called for its side effect: if the blocks are used up, this submits and sets the counter to 0
  // before the offset is computed, which keeps the write inside the buffer.
  gravando();
  deslocamento = static_cast<std::uint32_t>(blocos_usados_ * BLOCO);
  // Goes straight into mapped memory and not into the command stream, so each recorded pass needs
  // a block of its own. Reusing one before the submission would change the parameters of an
  // earlier pass.
  std::memcpy(parametros_mapeados_ + deslocamento, parametros.data(), parametros.size());
  ++blocos_usados_;
  VkDescriptorSetAllocateInfo ai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  ai.descriptorPool = descritores_;
  ai.descriptorSetCount = 1;
  ai.pSetLayouts = &layout_conjunto_;
  VkDescriptorSet s = VK_NULL_HANDLE;
  vkAllocateDescriptorSets(dispositivo_, &ai, &s);
  VkDescriptorImageInfo imagens[5];
  VkWriteDescriptorSet escritas[8];
  for (std::uint32_t i = 0; i < 5; ++i) {
    // Slots past n, zero ids, unknown ids and read-back copies, which have no view, all end up on
    // the 1×1 texture. The layout declares every binding, so each must hold a valid view even if
    // the shader ignores it.
    Imagem* im = i < n && origens[i] ? imagem(origens[i]) : nullptr;
    if (!im || !im->vista) im = imagem(vazia_);
    imagens[i] = {VK_NULL_HANDLE, im->vista, VK_IMAGE_LAYOUT_GENERAL};
    escritas[i] = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET, nullptr, s, i, 0, 1, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE,
                   &imagens[i], nullptr, nullptr};
  }
  const VkDescriptorImageInfo amostra{amostrador_, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
  escritas[5] = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET, nullptr, s, LIGACAO_AMOSTRADOR, 0, 1,
                 VK_DESCRIPTOR_TYPE_SAMPLER, &amostra, nullptr, nullptr};
  // Describes 80 bytes from offset 0. The dynamic offset given at bind time moves this window to
  // the block of the pass.
  const VkDescriptorBufferInfo bloco{parametros_, 0, 80};
  escritas[6] = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET, nullptr, s, LIGACAO_PARAMETROS, 0, 1,
                 VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, nullptr, &bloco, nullptr};
  Imagem* u = saida ? imagem(saida) : nullptr;
  // Draws pass 0 as saida and land on the 1×1 texture, as does a target created without escrita,
  // whose view may not be used as a storage image.
  if (!u || !u->d.escrita) u = imagem(vazia_);
  const VkDescriptorImageInfo escrita{VK_NULL_HANDLE, u->vista_alvo, VK_IMAGE_LAYOUT_GENERAL};
  escritas[7] = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET, nullptr, s, LIGACAO_SAIDA, 0, 1,
                 VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, &escrita, nullptr, nullptr};
  vkUpdateDescriptorSets(dispositivo_, 8, escritas, 0, nullptr);
  return s;
}

// Draws one triangle over the viewport of the target. The pass is dropped silently if the shader
// or target is unknown, if the target was not created with alvo, or if no pipeline can be had.
void PlacaVulkan::desenhar(const PasseDePixel& p) {
  auto it = shaders_.find(p.shader);
  Imagem* alvo = imagem(p.alvo);
  if (it == shaders_.end() || !alvo || !alvo->vista_alvo || !alvo->d.alvo) return;
  VkPipeline pipeline = pipeline_grafico(it->second, formato_vk(alvo->d.formato), p.mistura);
  if (!pipeline) return;
  std::uint32_t deslocamento = 0;
  VkDescriptorSet s = conjunto(p.origens, 5, 0, p.parametros, deslocamento);
  auto cmd = gravando();
  VkRenderingAttachmentInfo cor{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  cor.imageView = alvo->vista_alvo;
  cor.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
  // Keeps the pixels already there, which blending reads and which must survive outside the
  // viewport.
  cor.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
  cor.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
  ri.renderArea = {{0, 0}, {alvo->d.largura, alvo->d.altura}};
  ri.layerCount = 1;
  ri.colorAttachmentCount = 1;
  ri.pColorAttachments = &cor;
  vkCmdBeginRendering(cmd, &ri);
  vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
  vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout_, 0, 1, &s, 1, &deslocamento);
  const VkViewport v{static_cast<float>(p.viewport.x), static_cast<float>(p.viewport.y),
                     static_cast<float>(p.viewport.largura), static_cast<float>(p.viewport.altura), 0, 1};
  vkCmdSetViewport(cmd, 0, 1, &v);
  // The same rectangle as the viewport. A viewport alone does not bound clears or all rasterised
  // output, while the scissor discards every fragment outside.
  const VkRect2D tesoura{{static_cast<std::int32_t>(p.viewport.x), static_cast<std::int32_t>(p.viewport.y)},
                         {p.viewport.largura, p.viewport.altura}};
  vkCmdSetScissor(cmd, 0, 1, &tesoura);
  vkCmdDraw(cmd, 3, 1, 0, 0);
  vkCmdEndRendering(cmd);
  barreira();
}

// Runs a compute pass with four sources and one output. grupos_x and grupos_y count workgroups,
// not pixels. An id that is not a compute shader is ignored.
void PlacaVulkan::despachar(const PasseDeComputacao& p) {
  auto it = shaders_.find(p.shader);
  if (it == shaders_.end() || !it->second.computacao) return;
  std::array<IdDaPlaca, 5> origens{};
  // Widens the sources to the five slots that conjunto takes; the last stays 0 and receives the
  // 1×1 texture.
  std::copy(p.origens.begin(), p.origens.end(), origens.begin());
  std::uint32_t deslocamento = 0;
  VkDescriptorSet s = conjunto(origens, 4, p.saida, p.parametros, deslocamento);
  auto cmd = gravando();
  vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, it->second.computacao);
  vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, layout_, 0, 1, &s, 1, &deslocamento);
  vkCmdDispatch(cmd, p.grupos_x, p.grupos_y, 1);
  barreira();
}

// Fills each level by a linear blit from the one above it, so mip 0 must be complete beforehand. A
// 5×3 texture gives 2×1 and then 1×1. With a single level the loop does nothing.
void PlacaVulkan::gerar_mips(IdDaPlaca textura) {
  Imagem* im = imagem(textura);
  if (!im || !im->imagem) return;
  barreira();
  for (std::uint32_t m = 1; m < im->mips; ++m) {
    VkImageBlit b{};
    b.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, m - 1, 0, 1};
    b.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, m, 0, 1};
    b.srcOffsets[1] = {static_cast<std::int32_t>(std::max(1u, im->d.largura >> (m - 1))),
                       static_cast<std::int32_t>(std::max(1u, im->d.altura >> (m - 1))), 1};
    b.dstOffsets[1] = {static_cast<std::int32_t>(std::max(1u, im->d.largura >> m)),
                       static_cast<std::int32_t>(std::max(1u, im->d.altura >> m)), 1};
    vkCmdBlitImage(gravando(), im->imagem, VK_IMAGE_LAYOUT_GENERAL, im->imagem, VK_IMAGE_LAYOUT_GENERAL, 1, &b,
                   VK_FILTER_LINEAR);
    // The next round reads the level just written, so this barrier has to be inside the loop.
    barreira();
  }
}

void PlacaVulkan::limpar(IdDaPlaca alvo, std::array<float, 4> cor) {
  Imagem* im = imagem(alvo);
  if (!im || !im->imagem) return;
  barreira();
  VkClearColorValue v{};
  std::memcpy(v.float32, cor.data(), sizeof v.float32);
  // Mip 0 only; lower levels keep what they had.
  const VkImageSubresourceRange faixa{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  vkCmdClearColorImage(gravando(), im->imagem, VK_IMAGE_LAYOUT_GENERAL, &v, 1, &faixa);
  barreira();
}

// Common part of ler and ler_em. It accepts only textures created with leitura, as those have a
// buffer the CPU can map.
template <class F>
ResultadoDaPlaca<void> PlacaVulkan::mapeada(IdDaPlaca textura, F&& usar) {
  Imagem* im = imagem(textura);
  if (!im || !im->buffer) return std::unexpected("não é uma cópia de leitura");
  // The copy into this buffer may still be just recorded, so it has to be submitted and finished
  // before the bytes are looked at.
  enviar_e_esperar();
  // The size of the packed pixels. The mapping covers the whole allocation, which the driver may
  // have rounded up.
  const std::size_t n = std::size_t{im->d.largura} * im->d.altura * bytes_do_texel(im->d.formato);
  void* p = nullptr;
  if (auto r = vkMapMemory(dispositivo_, im->memoria, 0, VK_WHOLE_SIZE, 0, &p); r != VK_SUCCESS) {
    return std::unexpected(texto_do_vk(r));
  }
  // The span is good only during this call, because the memory is unmapped right after. usar must
  // copy what it wants to keep.
  usar(std::span(static_cast<const std::byte*>(p), n));
  vkUnmapMemory(dispositivo_, im->memoria);
  return {};
}

ResultadoDaPlaca<std::vector<std::byte>> PlacaVulkan::ler(IdDaPlaca textura) {
  std::vector<std::byte> bytes;
  auto r = mapeada(textura, [&](std::span<const std::byte> lidos) { bytes.assign(lidos.begin(), lidos.end()); });
  if (!r) return std::unexpected(std::move(r.error()));
  return bytes;
}

ResultadoDaPlaca<void> PlacaVulkan::ler_em(IdDaPlaca textura, std::span<std::byte> destino) {
  return mapeada(textura, [&](std::span<const std::byte> lidos) {
    // Copies the smaller of the two sizes, so a short destino gets the first bytes and no error.
    std::memcpy(destino.data(), lidos.data(), std::min(lidos.size(), destino.size()));
  });
}

// The pages around `destino` are taken in as one buffer and the image copied into its part of them: one
// copy where a read-back copy costs two. Bytes of those pages outside `destino` are never written.
ResultadoDaPlaca<void> PlacaVulkan::ler_imagem_em(IdDaPlaca id, Caixa caixa, std::span<std::byte> destino) {
  Imagem* im = imagem(id);
  if (!im || !im->imagem) return std::unexpected("não é uma imagem");
  if (!memoria_do_host_) return std::unexpected("sem leitura direta");
  // The edges are exclusive, so direita may equal the width. Empty or inverted boxes are refused
  // first, which keeps the unsigned subtractions below from wrapping.
  if (caixa.direita <= caixa.esquerda || caixa.base <= caixa.topo || caixa.direita > im->d.largura ||
      caixa.base > im->d.altura) {
    return std::unexpected("caixa fora da imagem");
  }
  const std::size_t bpp = bytes_do_texel(im->d.formato);
  const std::size_t n = std::size_t{caixa.direita - caixa.esquerda} * (caixa.base - caixa.topo) * bpp;
  const auto inicio = reinterpret_cast<std::uintptr_t>(destino.data());
  // The offset inside the imported buffer must be a multiple of the texel size. As base is a
  // multiple of the page-sized alignment, testing the address itself is enough.
  if (destino.size() < n || inicio % bpp != 0) return std::unexpected("destino pequeno ou desalinhado");
  const std::uintptr_t a = alinhamento_do_host_;
  // Rounds the start down and the end up to the alignment. With a = 4096, inicio = 10000 and n =
  // 8000: base is 8192, the end 18000 becomes 20480, tamanho is 12288 and the copy begins at
  // offset 1808.
  const std::uintptr_t base = inicio / a * a;
  const VkDeviceSize tamanho = (inicio + n + a - 1) / a * a - base;
  void* ponteiro = reinterpret_cast<void*>(base);
  VkMemoryHostPointerPropertiesEXT hp{VK_STRUCTURE_TYPE_MEMORY_HOST_POINTER_PROPERTIES_EXT};
  // Asks which memory types can import this pointer. A driver may refuse some memory, and the
  // error then leaves the caller free to read through a read-back copy instead.
  if (memoria_do_host_(dispositivo_, VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT, ponteiro, &hp) !=
      VK_SUCCESS) {
    return std::unexpected("memória do chamador recusada");
  }
  VkExternalMemoryBufferCreateInfo externa{VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_BUFFER_CREATE_INFO};
  // A buffer has to declare the handle type at creation before imported memory of that type may be
  // bound to it.
  externa.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT;
  VkBufferCreateInfo bi{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  bi.pNext = &externa;
  bi.size = tamanho;
  bi.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  VkBuffer buffer = VK_NULL_HANDLE;
  if (auto r = vkCreateBuffer(dispositivo_, &bi, nullptr, &buffer); r != VK_SUCCESS) {
    return std::unexpected(texto_do_vk(r));
  }
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(dispositivo_, buffer, &req);
  // The type must suit both the buffer and the imported pointer. Coherence is demanded because no
  // range is invalidated after the copy.
  const auto tipo = tipo_de_memoria(req.memoryTypeBits & hp.memoryTypeBits, VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
  VkDeviceMemory memoria = VK_NULL_HANDLE;
  // The buffer may require more than the widened range holds. Importing more than that would reach
  // past the pages computed above, so the method gives up instead.
  if (tipo && req.size <= tamanho) {
    VkImportMemoryHostPointerInfoEXT importada{VK_STRUCTURE_TYPE_IMPORT_MEMORY_HOST_POINTER_INFO_EXT};
    importada.handleType = VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT;
    importada.pHostPointer = ponteiro;
    VkMemoryAllocateInfo mi{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    mi.pNext = &importada;
    mi.allocationSize = tamanho;
    mi.memoryTypeIndex = *tipo;
    if (vkAllocateMemory(dispositivo_, &mi, nullptr, &memoria) != VK_SUCCESS) memoria = VK_NULL_HANDLE;
  }
  // Refusal at either step, import or bind, undoes what exists and reports the same error. Nothing
  // has been recorded by then.
  if (!memoria || vkBindBufferMemory(dispositivo_, buffer, memoria, 0) != VK_SUCCESS) {
    if (memoria) vkFreeMemory(dispositivo_, memoria, nullptr);
    vkDestroyBuffer(dispositivo_, buffer, nullptr);
    return std::unexpected("memória do chamador recusada");
  }
  barreira();
  VkBufferImageCopy c{};
  // Skips from the page start to destino. With no row length set, rows are packed at the width of
  // the box, which matches how n was computed.
  c.bufferOffset = inicio - base;
  c.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  c.imageOffset = {static_cast<std::int32_t>(caixa.esquerda), static_cast<std::int32_t>(caixa.topo), 0};
  c.imageExtent = {caixa.direita - caixa.esquerda, caixa.base - caixa.topo, 1};
  vkCmdCopyImageToBuffer(gravando(), im->imagem, VK_IMAGE_LAYOUT_GENERAL, buffer, 1, &c);
  barreira();
  // The buffer is destroyed on the next line and the memory belongs to the caller, so the copy has
  // to be complete before returning. Freeing the import releases only Vulkan's hold on those
  // pages.
  enviar_e_esperar();
  vkDestroyBuffer(dispositivo_, buffer, nullptr);
  vkFreeMemory(dispositivo_, memoria, nullptr);
  return {};
}

// Only a Carimbo query takes a slot from the pool. Other types are just an id, since ler_disjunta
// answers from the device's tick period.
ResultadoDaPlaca<IdDaPlaca> PlacaVulkan::criar_consulta(TipoDeConsulta tipo) {
  Consulta c{tipo};
  if (tipo == TipoDeConsulta::Carimbo) {
    if (indices_livres_.empty()) return std::unexpected("sem consultas livres");
    c.indice = indices_livres_.back();
    indices_livres_.pop_back();
    // A slot may carry the value of a freed query, and Vulkan requires a reset before a query is
    // used.
    vkResetQueryPool(dispositivo_, consultas_, c.indice, 1);
  }
  const IdDaPlaca id = proximo_++;
  consultas_mapa_[id] = c;
  return id;
}

// Records a timestamp write into the current recording. The value arrives only after a later
// submission, and calling it again on the same query replaces the earlier value.
void PlacaVulkan::terminar(IdDaPlaca consulta) {
  auto it = consultas_mapa_.find(consulta);
  if (it == consultas_mapa_.end() || it->second.tipo != TipoDeConsulta::Carimbo) return;
  auto cmd = gravando();
  // Work is always waited for before new work is recorded, so the host may reset it here.
  vkResetQueryPool(dispositivo_, consultas_, it->second.indice, 1);
  // The bottom of the pipe makes the device write the time once the commands recorded before it
  // have completed.
  vkCmdWriteTimestamp(cmd, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, consultas_, it->second.indice);
  it->second.escrita = true;
}

// Timestamp queries here are never disjoint; the frequency comes from the device's tick period.
LeituraDisjunta PlacaVulkan::ler_disjunta(IdDaPlaca) {
  // Ticks per second: a period of 40 ns gives 1e9 / 40 = 25000000. Dividing a difference of two
  // timestamps by this gives seconds.
  return {EstadoDaLeitura::Pronta, static_cast<std::uint64_t>(1e9 / periodo_ns_), false};
}

LeituraDeCarimbo PlacaVulkan::ler_carimbo(IdDaPlaca consulta) {
  auto it = consultas_mapa_.find(consulta);
  if (it == consultas_mapa_.end() || !it->second.escrita) return {EstadoDaLeitura::NaoPronta, 0};
  // A read never submits nor waits: a timestamp still in the recording, or on the device, is pending, and
  // the next submission (every read-back makes one) brings it in.
  std::uint64_t r[2] = {0, 0};
  // One query fills both 64-bit words: r[0] gets the timestamp and r[1] turns nonzero once it is
  // available. Without the wait flag the call returns immediately.
  const auto res = vkGetQueryPoolResults(dispositivo_, consultas_, it->second.indice, 1, sizeof r, r, sizeof r,
                                         VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WITH_AVAILABILITY_BIT);
  if (res == VK_NOT_READY || r[1] == 0) return {EstadoDaLeitura::NaoPronta, 0};
  if (res != VK_SUCCESS) return {EstadoDaLeitura::Falhou, 0};
  return {EstadoDaLeitura::Pronta, r[0]};
}

}  // namespace

// Opens a device over the given loader and compiler and passes its ownership to the caller. If
// abrir fails, p goes out of scope and the destructor releases whatever had been made.
ResultadoDaPlaca<std::unique_ptr<DispositivoDaPlaca>> abrir_placa_vulkan(const FonteDoVulkan& fonte,
                                                                         const IdentidadeDaPlaca& pedida) {
  if (!fonte.obter) return std::unexpected("sem Vulkan");
  auto p = std::make_unique<PlacaVulkan>(fonte);
  if (auto r = p->abrir(pedida); !r) return std::unexpected(r.error());
  return std::unique_ptr<DispositivoDaPlaca>(std::move(p));
}

// Same, with the loader and compiler that the platform supplies through fonte_do_sistema. A
// failure to find them is returned as it came.
ResultadoDaPlaca<std::unique_ptr<DispositivoDaPlaca>> abrir_placa_vulkan(const IdentidadeDaPlaca& pedida) {
  auto fonte = fonte_do_sistema();
  if (!fonte) return std::unexpected(fonte.error());
  return abrir_placa_vulkan(*fonte, pedida);
}

}  // namespace quelmo::so::vulkan
